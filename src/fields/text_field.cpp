// Placeholder until the text editor is built.
#include "fields/text_field.h"

#include "flow/abort_to_dos.h"

namespace vrx {

std::string EditTextField(Console& console, float maxLength, float) {
  std::string text;
  for (;;) {
    Key key = console.WaitKey();
    if (key == CharKey(Enter) || key == CharKey(Tab)) break;
    if (key == CharKey(Escape)) AbortToDos(console);
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 && text.size() < maxLength) {
      text += key;
      console.Put(key);
    }
  }
  console.PutLine();
  return text;
}

std::string EditTextField(Console& console, float maxLength, FieldMode mode) {
  return EditTextField(console, maxLength, static_cast<float>(mode));
}

}  // namespace vrx
