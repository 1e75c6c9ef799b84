// What a terminal types in a code page 437 session. A BBS terminal program sends its own
// CP437 bytes; a caller on a UTF-8 terminal behind a board that converts only the door's
// output sends UTF-8. A byte sequence that is valid UTF-8 for a character that code page
// 437 has above 127 is that character; every other byte is the CP437 character it is.
// (A CP437 caller's two box characters that happen to spell such a sequence are read as
// the one character: no terminal program can tell the two apart either.)
#pragma once

#include <string>
#include <string_view>

namespace vrx {

class Cp437Typing {
 public:
  // The bytes as the UTF-8 the key decoder reads. The start of a sequence that the next
  // bytes may still complete is held back for them.
  std::string Feed(std::string_view bytes);
  // Nothing more can complete what is held: it is the CP437 characters it is.
  std::string Flush();
  bool Holding() const { return !held_.empty(); }

 private:
  std::string held_;
};

}  // namespace vrx
