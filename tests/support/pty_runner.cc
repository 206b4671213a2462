/*
 * Runs a child on the slave side of a pseudo-terminal and passes what arrives at the master side
 * to a libvterm screen. Output is read only in pump, which the waiting methods call, and type too
 * when the terminal takes no more keys; a test therefore has to wait before it looks at cells or
 * the cursor. While pump feeds libvterm, the callbacks set in the constructor record cursor
 * changes and send answers back to the program. The end of the child is learned separately,
 * through reap.
 */
#include "support/pty_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include <vterm.h>

#include "support/process_runner.h"

namespace tavrin::testing {

namespace {

// PC colour number -> terminal colour index: the PC palette orders blue, green, red as
// bits 0, 1, 2; the terminal's as red, green, blue.
constexpr int kAnsiOfPc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The lead byte carries the top bits and each following byte six more: U+2588 becomes E2 96 88.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The caller passes isDefault because libvterm marks default foreground and default background
// with different flags. The default is tested first, so such a cell gives -1 whatever colour value
// it also carries.
int colourOf(const VTermColor& c, bool isDefault) {
  if (isDefault) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) return pcFromAnsi(c.indexed.idx);
  return -2;
}

}  // namespace

// Only the low four bits count, so 17 is taken as 1 and gives 4.
int ansiFromPc(int pc) { return kAnsiOfPc[pc & 15]; }

// Searches the table backwards: 4 is found at PC colour 1. An index outside 0 to 15 is not found
// and gives -2, the same value as for a colour outside the palette.
int pcFromAnsi(int ansi) {
  for (int pc = 0; pc < 16; ++pc) {
    if (kAnsiOfPc[pc] == ansi) return pc;
  }
  return -2;
}

// libvterm keeps a pointer to the callbacks rather than a copy, so they live here beside the
// terminal they serve. Freeing the VTerm also frees its screen.
struct PtySession::Terminal {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermScreenCallbacks callbacks{};
  int rows = 0;
  int columns = 0;
  ~Terminal() {
    if (vt != nullptr) vterm_free(vt);
  }
};

PtySession::PtySession(const std::string& program, const PtyOptions& options)
    : term_(std::make_unique<Terminal>()) {
  // The size is stored before the callbacks are set, because the cursor callback calls screenText,
  // which loops over these rows and columns.
  term_->rows = options.rows;
  term_->columns = options.columns;
  term_->vt = vterm_new(options.rows, options.columns);
  vterm_set_utf8(term_->vt, 1);
  term_->screen = vterm_obtain_screen(term_->vt);
  // Runs inside vterm_input_write, in the middle of a chunk, so the saved text shows the screen at
  // the moment of the change and not after the whole chunk.
  term_->callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) -> int {
    auto* self = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      self->cursorVisible_ = val->boolean != 0;
      self->cursorChanges_.push_back({self->cursorVisible_, self->screenText()});
    }
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = val->number;
    return 1;
  };
  vterm_screen_set_callbacks(term_->screen, &term_->callbacks, this);
  vterm_screen_reset(term_->screen, 1);
  // Answers to the program's queries (cursor position reports) go back as input.
  vterm_output_set_callback(
      term_->vt,
      [](const char* s, size_t len, void* user) {
        auto* self = static_cast<PtySession*>(user);
        while (len > 0) {
          ssize_t put = write(self->master_, s, len);
          if (put <= 0) break;
          s += put;
          len -= static_cast<size_t>(put);
        }
      },
      this);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("openpty failed");
  }
  // The child keeps only its copies on 0, 1 and 2. If it also held the master, closing the master
  // here would not hang up its terminal.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Taken before the fork, while the program cannot yet have changed the mode.
  tcgetattr(slave_, &initialMode_);

  std::vector<std::string> additions = options.env;
  bool termGiven = false;
  for (const auto& a : additions) termGiven |= a.rfind("TERM=", 0) == 0;
  if (!termGiven) additions.insert(additions.begin(), "TERM=xterm");
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> envStrings = childEnvironment(additions);
  std::vector<char*> argv = pointers(argStrings);
  std::vector<char*> envp = pointers(envStrings);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // setsid comes first because only a session leader without a controlling terminal can take one
    // with TIOCSCTTY. With it, the program gets the terminal's signals, such as SIGWINCH after a
    // resize.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    dup2(slave_, 2);
    signal(SIGPIPE, SIG_DFL);
    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The slave stays open here so that its mode can be read after the program has ended
  // and no output is lost when the program closes its side.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  // Once reap has collected the child its pid may belong to another process, so it is signalled
  // only while exited_ is false.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// Three places hold the size and have to agree: term_ for the methods that read rows, libvterm for
// placing the output, and the kernel, which tells the program.
void PtySession::resize(int rows, int columns) {
  term_->rows = rows;
  term_->columns = columns;
  vterm_set_size(term_->vt, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::type(std::string_view keys) {
  while (!keys.empty()) {
    ssize_t put = write(master_, keys.data(), keys.size());
    if (put < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        // A program blocked on writing its output reads no keys, so output is drained here before
        // the write is tried again.
        pump(std::chrono::milliseconds(10));
        continue;
      }
      throw std::runtime_error("writing keys to the pseudo-terminal failed");
    }
    keys.remove_prefix(static_cast<std::size_t>(put));
  }
}

// The session holds the slave open itself, so the master reports no end of file when the program
// ends. False therefore means only that nothing was read, and callers ask reap whether the program
// has ended.
bool PtySession::pump(std::chrono::milliseconds timeout) {
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buffer[16384];
  ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return false;
  raw_.append(buffer, static_cast<std::size_t>(got));
  vterm_input_write(term_->vt, buffer, static_cast<std::size_t>(got));
  return true;
}

void PtySession::reap(bool block) {
  if (exited_ || pid_ <= 0) return;
  int wstatus = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &wstatus, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  // With WNOHANG, waitpid returns 0 while the child runs; exited_ then stays false and a later
  // call asks again.
  if (r != pid_) return;
  exited_ = true;
  if (WIFEXITED(wstatus))
    exitStatus_ = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus))
    exitStatus_ = 128 + WTERMSIG(wstatus);
}

// pred is tested before the first read and then between reads, so a state that appears and
// vanishes within one chunk is missed.
bool PtySession::waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Waits at most 50 ms at a time, so that the end of a silent program is noticed long before
    // the deadline.
    if (!pump(std::min(left, std::chrono::milliseconds(50)))) {
      reap(false);
      // An ended program writes nothing more: give what is still in transit a moment.
      if (exited_ && !pump(std::chrono::milliseconds(100))) return pred();
    }
  }
  return true;
}

bool PtySession::waitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return waitFor(
      [&] {
        // Rows are searched one by one without their trailing blanks, so text that wraps onto the
        // next row is not found.
        for (int row = 1; row <= term_->rows; ++row) {
          if (rowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

int PtySession::waitExit(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exited_) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      reap(true);
      return -1;
    }
    if (!pump(std::chrono::milliseconds(50))) reap(false);
  }
  // Drain what the program wrote before it ended.
  while (pump(std::chrono::milliseconds(100))) {
  }
  return exitStatus_;
}

PtyCell PtySession::cell(int row, int column) const {
  VTermScreenCell c{};
  VTermPos pos{row - 1, column - 1};
  PtyCell out;
  // A position outside the screen gives the default cell, a blank in default colours, and no
  // error.
  if (vterm_screen_get_cell(term_->screen, pos, &c) == 0) return out;
  out.glyph = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  out.fg = colourOf(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg));
  out.bg = colourOf(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg));
  out.bold = c.attrs.bold != 0;
  return out;
}

// Blanks inside the row are kept. A glyph beyond ASCII takes several bytes, so an offset in the
// result is not a column number.
std::string PtySession::rowText(int row) const {
  std::u32string glyphs;
  for (int column = 1; column <= term_->columns; ++column) glyphs += cell(row, column).glyph;
  while (!glyphs.empty() && glyphs.back() == U' ') glyphs.pop_back();
  std::string out;
  for (char32_t g : glyphs) appendUtf8(out, g);
  return out;
}

std::string PtySession::screenText() const {
  std::string out;
  for (int row = 1; row <= term_->rows; ++row) out += rowText(row) + "\n";
  return out;
}

int PtySession::cursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(term_->vt), &pos);
  return pos.row + 1;
}

int PtySession::cursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(term_->vt), &pos);
  return pos.col + 1;
}

termios PtySession::currentMode() const {
  termios mode{};
  tcgetattr(slave_, &mode);
  return mode;
}

// Of the control characters only VMIN and VTIME are compared; line speeds and keys such as the
// interrupt character may differ.
bool sameTerminalMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

}  // namespace tavrin::testing
