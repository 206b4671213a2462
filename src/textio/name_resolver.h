// Maps the program's upper-case file names onto a file system that tells case apart: the
// name as given if it exists, otherwise an entry matching each path component without
// regard to the case of a to z; a name that matches nothing keeps its own spelling.
#pragma once

#include <string>

namespace tavrin {

// The host path to use for name. When several entries match a component, the exact
// spelling wins, otherwise the first in byte order.
std::string resolveName(const std::string& name);

// The resolver remembers the entries of the directories it has listed, as long as a
// directory stays unchanged, so that writing thousands of page files does not list the
// directory again for each. The program tells it of the entries it creates or removes
// itself, which keeps that memory current.
void noteEntryCreated(const std::string& hostPath);
void noteEntryRemoved(const std::string& hostPath);

}  // namespace tavrin
