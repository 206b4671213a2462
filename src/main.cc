// Sets up the console and hands over to program flow.
int main() { return 0; }
