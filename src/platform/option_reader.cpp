// The command line through getopt_long, which POSIX systems' C libraries and
// mingw-w64's have alike; its state is the process's, set afresh for each reader.
#include "platform/option_reader.h"

#include <getopt.h>

namespace vrx {

struct OptionReader::LongOptions {
  std::vector<option> table;
};

namespace {

// The value getopt_long gives for a row: its letter, or a number past every letter.
int CodeOf(const std::vector<OptionName>& names, std::size_t row) {
  return names[row].letter != 0 ? names[row].letter : 256 + static_cast<int>(row);
}

}  // namespace

OptionReader::OptionReader(int argc, char** argv, std::vector<OptionName> names)
    : argc_(argc), argv_(argv), names_(std::move(names)), longOptions_(new LongOptions) {
  letters_ = ":";  // a missing value is told apart from an unknown option
  for (std::size_t row = 0; row < names_.size(); ++row) {
    const OptionName& name = names_[row];
    int argument = name.takesValue ? required_argument : no_argument;
    longOptions_->table.push_back({name.name, argument, nullptr, CodeOf(names_, row)});
    if (name.letter == 0) continue;
    letters_ += name.letter;
    if (name.takesValue) letters_ += ':';
  }
  longOptions_->table.push_back({});
  opterr = 0;
  optind = 1;
}

OptionReader::~OptionReader() = default;

OptionRead OptionReader::Next() {
  OptionRead read;
  int previous = optind;
  int code = getopt_long(argc_, argv_, letters_.c_str(), longOptions_->table.data(), nullptr);
  if (code == -1) {
    read.next = optind;
    return read;
  }
  if (code == '?' || code == ':') {
    read.kind = code == ':' ? OptionRead::Kind::MissingValue : OptionRead::Kind::Unknown;
    read.word = previous < argc_ ? argv_[previous] : "";
    if (optopt != 0 && read.word.rfind("--", 0) != 0) {
      read.word = std::string("-") + static_cast<char>(optopt);
    }
    return read;
  }
  read.kind = OptionRead::Kind::Option;
  for (std::size_t row = 0; row < names_.size(); ++row) {
    if (CodeOf(names_, row) == code) read.row = row;
  }
  read.value = optarg;
  return read;
}

}  // namespace vrx
