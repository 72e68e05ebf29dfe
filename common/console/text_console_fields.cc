#include "common/console/field_parser.h"
#include "common/console/text_console.h"

// The typed fields apart from the rest of the console: their parser reads
// numbers through the C++ runtime's from_chars, which brings its memory
// resources' and error categories' start-up and exit work into every
// program that links it, the poster too, which reads no field.

std::string TextConsole::ReadText(std::string_view prompt) {
  for (;;) {
    const std::string line = ReadLine(prompt);
    if (std::optional<std::string> value = ParseTextField(line)) return *value;
    RedoFromStart();
    RefuseAnswer("Redo from start", TextFieldRefusal(line));
  }
}

float TextConsole::ReadNumber(std::string_view prompt) {
  for (;;) {
    const std::string line = ReadLine(prompt);
    const NumberField field = ParseNumberField(line);
    if (field.status == NumberField::Status::kValue) return field.value;
    if (field.status == NumberField::Status::kOverflow) {
      LineEnd();
      WriteText("Overflow");
      RedoFromStart();
      RefuseAnswer("Overflow", "the number is too large");
    } else {
      RedoFromStart();
      RefuseAnswer("Redo from start", NumberFieldRefusal(line));
    }
  }
}
