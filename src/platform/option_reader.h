// The command line read as the system's own programs read theirs (getopt_long, which
// every family built for has): a long option's value after "=" or as the next word, a
// unique beginning of a long name for the whole, short letters clustered, the options
// before and among the arguments, "--" ending them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vrx {

struct OptionName {
  const char* name;
  char letter;  // 0: a long option only
  bool takesValue;
};

struct OptionRead {
  enum class Kind { Option, Unknown, MissingValue, End };
  Kind kind = Kind::End;
  std::size_t row = 0;          // Option: which of the names
  const char* value = nullptr;  // Option: its value; none where it takes none
  std::string word;             // Unknown, MissingValue: the option as it was written
  int next = 0;                 // End: the index of the first word that is no option
};

// One reader at a time: the system's reader keeps its place in the process.
class OptionReader {
 public:
  OptionReader(int argc, char** argv, std::vector<OptionName> names);
  ~OptionReader();
  OptionReader(const OptionReader&) = delete;
  OptionReader& operator=(const OptionReader&) = delete;

  OptionRead Next();

 private:
  int argc_;
  char** argv_;
  std::vector<OptionName> names_;
  std::string letters_;
  struct LongOptions;  // the system's own table of the long names
  std::unique_ptr<LongOptions> longOptions_;
};

}  // namespace vrx
