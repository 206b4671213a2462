// The program's files: two channels (1 for the file being read, 2 for the file being
// written) in their open modes, with 1-based positions, buffered text lines that end in
// CR LF, the line-reading and end-of-input rules every format relies on, and binary access.
// The files themselves are reached through the file-system seam, which holds the policy.
// Every failure is a TavrinError carrying the fixed message and the file's name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textio/file_system.h"

#include "common/tavrin_error.h"

namespace tavrin {

enum class OpenMode {
  Input,   // reading text lines, read-only; a missing file is "File not found"
  Output,  // writing text; an existing file is emptied
  Append,  // writing text at the end; an existing file is kept
  // Writing text to a file the run makes anew, one of many (the page files): made with one
  // exclusive create where the directory has nothing of that name in any case (see
  // FileSystem::createFresh), otherwise opened and emptied as Output.
  Fresh,
  Binary,  // reading bytes, read-only
  Update,  // reading and writing the bytes of an existing file; never shortened
  // Writing the rebuilt file of extraction: bytes go into a new temporary file that takes
  // the name's place only by commitFile (see PendingFile).
  Rebuilt,
  // Writing text to standard output, in order (the name only names it in messages).
  StandardOutput,
};

inline constexpr std::size_t kDefaultBufferSize = 512;

// The name standard input is opened under (see TextFiles::openStandardInput).
inline constexpr std::string_view kStandardInputName = "-";

// The longest line the reader keeps: 1 MiB. A longer line is read to its end all the same.
inline constexpr std::size_t kMaxLineLength = 1024 * 1024;

// How the line read last ended; None for a last line without a line end.
enum class LineEnd { None, CrLf, Cr, Lf };

// A file's name as the program shows it (in messages), and the spelling to look it up by
// first: the one typed or given, when the program shows another.
struct FileName {
  FileName(const std::string& name) : shown(name), given(name) {}  // NOLINT: implicit
  FileName(const char* name) : shown(name), given(name) {}         // NOLINT: implicit
  FileName(std::string shownName, std::string givenName)
      : shown(std::move(shownName)), given(givenName.empty() ? shown : std::move(givenName)) {}
  std::string shown;
  std::string given;
};

class TextFiles {
 public:
  TextFiles();  // on the file system of the running program
  explicit TextFiles(FileSystem& fs);
  ~TextFiles();  // closes every open file, writing out what is buffered
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  // channel is 1 or 2. bufferSize is the size of the read or write buffer.
  void openFile(const FileName& name, OpenMode mode, int channel,
                std::size_t bufferSize = kDefaultBufferSize);
  bool isOpen(int channel) const;
  // The name the channel was opened with.
  const std::string& fileName(int channel) const;

  // Lines end at CR LF, at a CR alone or at a LF alone (so LF CR is two line ends); the
  // line end is not part of the line. NUL bytes are dropped wherever they stand, as if
  // they were not there. A Ctrl-Z that nothing but Ctrl-Z, NUL, CR and LF bytes follow
  // is the end mark: the file ends there. Any other Ctrl-Z is a byte of its line.
  // No line left is "Input past end of file"; a line longer than kMaxLineLength is
  // read to its end and is "Line too long (line N) while reading NAME".
  std::string readLine(int channel);
  // The same into line (its storage reused), except that a line too long is read to its
  // end without being kept: false, and line is left empty. lineTooLong gives its failure.
  bool readLineWithin(int channel, std::string& line);
  // The same line as readLine, shown in place: valid until the next read, position change,
  // write or close on the channel. Nothing is copied when the line lies whole in the read
  // buffer, as nearly every line does.
  std::string_view readLineView(int channel);
  // readLineWithin, the line shown in place as by readLineView.
  bool readLineWithin(int channel, std::string_view& line);
  // Passes over the lines ahead that begin with none of the bytes marked in
  // firsts (an empty line begins with none), as long as they lie whole in the read buffer
  // with no NUL or Ctrl-Z in them; the next line is then one to read with readLineWithin.
  // How many lines were passed over.
  std::size_t skipLines(int channel, const std::array<bool, 256>& firsts);
  LineEnd lastLineEnd(int channel) const;
  // "Line too long (line N) while reading NAME" for the line read last; N counts the
  // lines of the file from 1, as readLine reads them from its start.
  TavrinError lineTooLong(int channel);
  // True when readLine has no line left to give. Input mode only follows the rules
  // above; in binary mode, when no byte is left.
  bool atEnd(int channel);

  void write(int channel, std::string_view text);
  void writeLine(int channel, std::string_view text);
  // The same with another line end (the filtered text takes its capture's).
  void writeLine(int channel, std::string_view text, std::string_view lineEnd);

  // 1-based position of the next byte to be read or written, buffered bytes included.
  int64_t position(int channel);
  // Below 1 is "Bad record number"; past the end is allowed.
  void setPosition(int channel, int64_t position);

  // Binary mode. readBytes pads with zero bytes when fewer than n remain.
  std::string readBytes(int channel, std::size_t n);
  // Binary mode: up to n bytes, fewer without failure when the file is shorter.
  std::string readUpTo(int channel, std::size_t n);
  void writeBytes(int channel, std::string_view bytes);

  int64_t fileLength(int channel);
  // The channel's file is no regular file (a pipe, a terminal, a device): it is read or
  // written in order only, and what went out cannot be written again (a line end just
  // written can still be taken back).
  bool inOrderOnly(int channel);
  // The file system the files are reached through.
  FileSystem& fileSystem() { return fs_; }

  // Opens standard input on the channel in binary mode, under the name "-".
  void openStandardInput(int channel);
  // Reads the file open on the channel, in binary mode at its first byte, to its end into
  // an unnamed temporary file (FileSystem::openScratch), which from then on stands for the
  // name: the channel is open on the copy at its first byte, and every later opening for
  // reading of a name whose given spelling is `given` reads the copy. One copy at a time.
  void readIntoScratch(int channel, const FileName& name);
  // Several inputs read as one: the named files, opened one at a time, are copied one after
  // another into one unnamed temporary file (a last line without its line end gets CR LF),
  // which then stands for the name `as` as readIntoScratch's copy does, open on the channel
  // in binary mode. A file written later is refused as "File already open" when it is one
  // of the inputs.
  void joinInputs(int channel, std::size_t count,
                  const std::function<std::string(std::size_t)>& nameOf, const FileName& as);
  // For the channel open on joined inputs, the 1-based position at which each input ends
  // (where the next begins), in their order; empty for any other file.
  const std::vector<int64_t>& inputEnds(int channel) const;

  // Closes the file. A Rebuilt file closed this way is abandoned (see PendingFile).
  void closeFile(int channel);
  void closeAll();
  // Rebuilt mode: writes out, closes and moves the file onto its name.
  void commitFile(int channel);
  // Rebuilt mode: the name the file ends under (the spelling found in the directory, or
  // the name given when nothing has it), and whether something already has that name.
  const std::string& rebuiltName(int channel) const;
  bool replacesExisting(int channel) const;
  void deleteFile(const std::string& name);

  // True when the name resolves to the same file as the one open on the channel.
  bool sameFileAsOpen(const std::string& name, int channel) const;

  // A file the run wrote, as it was when closed: its name and its length in bytes.
  struct WrittenFile {
    std::string name;
    int64_t size = 0;
  };
  // From now on every file written and closed (or committed) is noted, in that order; a
  // file written again right after (a filter that starts over) is noted once, as it ended.
  // Off unless asked, since a wrap writes thousands.
  void noteWrittenFiles() { written_.emplace(); }
  const std::vector<WrittenFile>& writtenFiles() const;

  struct Channel;

 private:
  Channel& channel(int number);
  const Channel& channel(int number) const;
  std::unique_ptr<FileSystem> ownFs_;
  FileSystem& fs_;
  std::unique_ptr<Channel> channels_[2];
  // The last channel closed: its buffer serves the next channel that asks for one of the
  // same size (a wrap opens thousands of page files one after another).
  std::unique_ptr<Channel> retired_;
  std::optional<std::vector<WrittenFile>> written_;
  // The copy of an input that can be read in order only, and the name it stands for.
  std::unique_ptr<File> standIn_;
  std::string standInName_;
  std::vector<int64_t> inputEnds_;             // joined inputs: where each one ends
  // And which files they were: their inodes, and the devices they stand on (a few).
  std::vector<uint64_t> inputInodes_;
  std::vector<uint64_t> inputDevices_;
};

}  // namespace tavrin
