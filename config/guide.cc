/*
 * Shows the guide as a fixed run of pages on the text console and notes when it was read to its
 * end. RunGuide asks the opening question, then calls one function for each page; each sets its
 * own colours, writes its lines and waits in PressReturn. The first pages each clear the screen
 * through Header, while the instructions clear it once and let their parts scroll. Nothing is kept
 * between pages but the console's screen, colour and cursor, so the order of the calls is the
 * order of reading.
 */
#include "config/guide.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "config/product_texts.h"

namespace {

// The marker's write in the failure report, as its address has always been
// (FrozenAddress).
constexpr FrozenAddress kSavingMarker{"guide.cc", 0xB9};

// The product name's underline: code page 437 horizontal line characters
// (0xC4) in groups of 13, 3, 1, 1 and 1, the last one two columns apart.
constexpr std::string_view kUnderline =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 \xC4\xC4\xC4 \xC4 \xC4  \xC4";
// 13 + 1 + 3 + 1 + 1 + 1 + 1 + 2 + 1 = 24, the spaces counted; a character lost or added in the
// escapes stops the build.
static_assert(kUnderline.size() == 24);

// The name is written without a line end, so the underline follows on the same row: 5 + 24 = 29
// columns. Colour 3 is still set on return, so a page has to choose its own before it writes.
void Header(TextConsole& console) {
  console.ClearScreen();
  console.SetColor(10);
  console.WriteText("KAVRO");
  console.SetColor(3);
  console.WriteLine(kUnderline);
}

// Whatever is typed before Enter is thrown away; the console still asks
// again after a comma outside quotes, as for any text field.
void PressReturn(TextConsole& console, std::string_view prompt) { console.ReadText(prompt); }

// Takes the lists written in braces at the call.
void WriteLines(TextConsole& console, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) console.WriteLine(line);
}

// Takes the arrays from product_texts, whatever their length; a braced list cannot end up here, as
// N cannot be deduced from it.
template <std::size_t N>
void WriteLines(TextConsole& console, const std::array<std::string_view, N>& lines) {
  for (std::string_view line : lines) console.WriteLine(line);
}

// Answers "n" or "N"; anything else, the empty answer and "no" included,
// goes on with the pages.
bool OpeningQuestion(TextConsole& console) {
  Header(console);
  console.SetColor(11);
  // This stands on row 2, under the header, where the program's tests look for the word IMPORTANT
  // to recognise the question.
  console.WriteLine("One quick IMPORTANT thing...Have you uncompressed this File in your LORD");
  console.WriteText("directory? (Y/N)");
  const std::string answer = console.ReadText("");
  if (answer == "n" || answer == "N") {
    // Written below the question with no wait after it. At the program's start RunConfigProgram
    // then returns without showing the menu.
    console.WriteLine("Okay Uncompress it in yer LORD directory, then rerun this!");
    return false;
  }
  return true;
}

void WhatItDoes(TextConsole& console) {
  Header(console);
  console.SetColor(7);
  // The first row comes from product_texts and its sentence runs on into the rows below, so the
  // two have to be changed together.
  WriteLines(console, {
                          product_texts::kGuideOpeningLine,
                          "every time a user enters LORD?  Make LORD on your BBS seem a whole lot ",
                          "cooler with this little program.  Instead of displaying the same old",
                          "Dragon Scales sighted by the Drunken old man, or Children are missing today",
                          "it displays text of your liking!  AWESOME!",
                      });
  console.SetColor(8);
  // The only prompt of the guide without a full stop.
  PressReturn(console, "Press Return");
}

void TheSevenLines(TextConsole& console) {
  Header(console);
  console.SetColor(7);
  // The 7 here has to agree with the letters A-G named in InstructionsSteps.
  WriteLines(console, {
                          "Arriving at the Main Menu of Kavro Config, You will have 7 Lines!",
                          "Set these lines up and one of them will automatically display at the top",
                          "of the LORD news file every day, with a little added stuff created by",
                          "myself.  ",
                      });
  console.SetColor(8);
  PressReturn(console, "Press Return.");
}

void EditingALine(TextConsole& console) {
  Header(console);
  console.SetColor(7);
  WriteLines(console, {
                          "Set them up simply by typing the number and pressing Return!",
                          "Then you will be prompted to type in the News File!",
                          "You can make it as long as you want, but if you make it too long, it may",
                          "not display properly...(Depending on your system.)",
                      });
  console.SetColor(8);
  PressReturn(console, "Press Return.");
}

void WhereMoreHelpIs(TextConsole& console) {
  Header(console);
  console.SetColor(15);
  WriteLines(console, {
                          "More Help is Available in the KAVRO.DOC!",
                          "And you can always re Access this help file from the Main Menu.",
                      });
  // This one prompt keeps the page's white.
  PressReturn(console, "Press Return.");
}

// The instructions' parts, each up to its Press Return; every part is
// added below the one before and scrolls the page up past row 24.
void InstructionsNotice(TextConsole& console) {
  console.SetColor(14);
  console.WriteLine("I really must insist that you read the KAVRO.DOC...But if you don't, here");
  WriteLines(console, product_texts::kGuideNoticeLines);
  console.SetColor(8);
  PressReturn(console, "Press Return.");
}

void InstructionsSteps(TextConsole& console) {
  console.SetColor(14);
  // Steps 1 to 4 stand here and the array from product_texts is written straight after them, so
  // its text has to carry on from step 4.
  WriteLines(console, {
                          "Okay here are step By Step Instructions...",
                          "1) Run this Program <G>",
                          "2) Read these instructions <G>",
                          "3) When you get to the main configration screen, you will see a whole",
                          "  bunch of letters and stuff.",
                          "  Letters A-G let you set up what you want to display in the LORD news file.",
                          "  There are defaults to these and they do not have to be changed.",
                          "4) Type the Letter and Press Return to Edit it. ",
                      });
  WriteLines(console, product_texts::kGuideLaterSteps);
  console.SetColor(8);
  PressReturn(console, "Press Return.");
}

// Colour 7 marks what stands in the batch file and colour 2 the talk around it; StartBatAfter
// keeps to the same.
void StartBatBefore(TextConsole& console) {
  console.SetColor(14);
  WriteLines(console, {"Now for the hard part.", "You have to Edit Your Start.Bat file."});
  console.SetColor(15);
  console.WriteLine("----------------");
  console.SetColor(2);
  console.WriteLine("This is an example of what your start.bat looks like before editing...");
  console.SetColor(7);
  // Each doubled backslash shows as one: CD\BBS\LORD.
  WriteLines(console, {"C:\\", "CD\\BBS\\LORD", "LORDBOOT {AND TONS OF OTHER STUFF}"});
  console.SetColor(2);
  console.WriteLine("All you have to do is...");
  console.SetColor(15);
  WriteLines(console, {
                          "Right after it selects the directory, in this Case, CD\\BBS\\LORD, add in",
                          "another line that says KAVRO.",
                      });
  console.SetColor(8);
  PressReturn(console, "Press Return.");
}

void StartBatAfter(TextConsole& console) {
  // Only the empty line is written in this colour; the text begins in 15.
  console.SetColor(14);
  console.WriteLine();
  console.SetColor(15);
  console.WriteLine("So, it would look like...");
  console.SetColor(7);
  // The rows of StartBatBefore with KAVRO put in, so a change to one example belongs in both. Its
  // place matters: after the CD, so that it runs in the LORD directory, and before LORDBOOT.
  WriteLines(console, {"C:\\", "CD\\BBS\\LORD", "KAVRO", "LORDBOOT {AND TONS OF OTHER STUFF}"});
  console.SetColor(2);
  WriteLines(console, {
                          "Easy, eh?  This is all it takes to get Random News announcements",
                          "in your LORD everyday!  Users will be surprised to see these special News",
                          "files.",
                      });
  console.SetColor(8);
  PressReturn(console, "Press Return.");
}

// Cleared once, by the header.
void Instructions(TextConsole& console) {
  // The parts must not call Header themselves, or the text before them would be wiped instead of
  // scrolling up. With the four parts' prompts and the one below, the instructions wait five
  // times.
  Header(console);
  InstructionsNotice(console);
  InstructionsSteps(console);
  StartBatBefore(console);
  StartBatAfter(console);
  console.SetColor(14);
  console.WriteLine();
  console.WriteLine("If you need further help, Read the KAVRO.DOC for instruction.");
  console.SetColor(8);
  PressReturn(console, "Press Return.");

  // The console is handed back with colour 14 set and a fresh line begun.
  console.SetColor(14);
  console.WriteLine();
}

}  // namespace

GuideResult RunGuide(TextConsole& console, ConfigProgramSettings& config) {
  // A declined guide leaves here, before the marker is touched, so an empty marker stays empty and
  // the next start asks again. A guide read through takes ten answers: this one, one for each of
  // the four pages and five for the instructions.
  if (!OpeningQuestion(console)) return GuideResult::kDeclined;
  WhatItDoes(console);
  TheSevenLines(console);
  EditingALine(console);
  WhereMoreHelpIs(console);
  Instructions(console);
  // Stored every time the end is reached, also when the marker held it.
  config.SaveGuideMarker("JUICY!!", kSavingMarker);
  // Reached only after the last Press Return: an exception out of an earlier wait, such as the
  // ProgramExit the tests meet when the input runs out, skips the marker's write. At the next
  // start only its not being empty counts, not its text.
  return GuideResult::kFinished;
}
