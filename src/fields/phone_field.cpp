// Placeholder until the phone editor is built.
#include "fields/phone_field.h"

#include "flow/abort_to_dos.h"

namespace vrx {

std::string EditPhoneField(Console& console) {
  for (;;) {
    Key key = console.WaitKey();
    if (key == CharKey(Enter) || key == CharKey(Tab)) break;
    if (key == CharKey(Escape)) AbortToDos(console);
  }
  console.PutLine();
  return "()-";
}

}  // namespace vrx
