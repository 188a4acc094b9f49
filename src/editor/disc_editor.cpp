// SPDX-License-Identifier: MIT
#include "editor/disc_editor.h"

#include "base/real.h"
#include "base/text_rules.h"
#include "editor/line_entry.h"

namespace cord {

namespace {

// Edits the catalogue slots in memory, one screen per slot. EditDiscs redraws the current slot
// before it waits for each key, so a retyped field or a move to another slot shows on the next
// pass, and a key with no meaning just redraws. What is typed goes straight into the caller's
// slots, with no step that takes it back; R returns to the main menu, whose quit writes them to
// disk.
constexpr float kFirstSlot = 1.0f;
constexpr float kLastSlot = 40.0f;

// A label with no ending and the cleaned field as an item of its own.
template <std::size_t N>
void WriteField(Console& console, const char* label, FixedText<N>& field) {
  console.WriteText(label, Ending::kNone);
  console.WriteText(CleanAndStore(field), Ending::kLineEnd);
}

void DrawSlot(Console& console, float n, DiscRecord& slot) {
  console.ClearScreen();
  console.WriteText(" Edit CD Information - ", Ending::kNone);
  console.WriteNumber(n, Ending::kNone);
  console.WriteText("/40", Ending::kLineEnd);
  console.WriteText("", Ending::kLineEnd);
  console.WriteText("<G>roup Number: ", Ending::kNone);
  console.WriteNumber(slot.GroupNumber, Ending::kLineEnd);
  WriteField(console, "<O>nline Group Name: ", slot.OnlineName);
  WriteField(console, "O<f>fline Group Name: ", slot.OfflineName);
  WriteField(console, "<C>D Name: ", slot.DiscName);
  WriteField(console, "<U>nique File Name: ", slot.UniqueFile);
  console.WriteText("", Ending::kLineEnd);
  if (n > kFirstSlot) console.WriteText("<P>rev entry", Ending::kLineEnd);
  if (n < kLastSlot) console.WriteText("<N>ext entry", Ending::kLineEnd);
  console.WriteText("", Ending::kLineEnd);
  console.WriteText("<R>eturn", Ending::kLineEnd);
  console.WriteText("", Ending::kLineEnd);
  console.WriteText("Select:", Ending::kLineEnd);
}

// The field's width N is also the entry width: EnterText pads a short line with blanks and keeps
// only the first N characters of a longer one. The entry starts empty, so Enter alone blanks the
// field.
template <std::size_t N>
void EnterField(Console& console, KeySource& keys, const char* label, FixedText<N>& field) {
  console.WriteText(label, Ending::kNone);
  field.Assign(EnterText(console, keys, static_cast<int>(N)));
}

// Starts the live check of the slot shown. A changed slot or unique file
// shows at once that it is being looked for; the same one keeps its last
// answer until the new one comes, as a disc may have been changed meanwhile.
void AskWhere(Console& console, EditorSlots& slots, int n, const DriveTable& table,
              UniqueFileLookup& lookup, std::string& asked) {
  UniqueFileQuestion question = AskWhereUniqueFileIs(slots, n, table);
  const std::string what =
      std::to_string(n) + ":" + question.unique_files[static_cast<std::size_t>(n - 1)];
  if (std::optional<std::string> answer = AnswerWithoutDrives(question)) {
    lookup.check.Cancel();
    console.SetStatusLine(*answer);
  } else {
    if (what != asked) console.SetStatusLine(LookingForUniqueFile(question));
    lookup.check.Ask([answer = lookup.answer, question] { return answer(question); });
  }
  asked = what;
}

// ReadKey, showing the live check's answer when it comes while no key is
// typed: a key is taken as soon as it is typed, answered or not.
std::string NextKey(Console& console, KeySource& keys, LiveCheck& check) {
  while (check.pending()) {
    if (std::optional<std::string> answer = check.TakeAnswer()) {
      console.SetStatusLine(*answer);
      break;
    }
    // Poll waits a few milliseconds for a key, so this loop idles.
    if (std::optional<KeyPress> key = keys.Poll()) {
      if (key->kind == KeyPress::Kind::kCharacter)
        return std::string(1, static_cast<char>(key->code));
      return std::string(1, '\0');
    }
  }
  return ReadKey(keys);
}

}  // namespace

void EditDiscs(Console& console, KeySource& keys, EditorSlots& slots, const DriveTable& table,
               UniqueFileLookup lookup) {
  float n = kFirstSlot;
  std::string asked;  // the slot and unique file last looked for
  for (;;) {
    DiscRecord& slot = slots[static_cast<std::size_t>(ToWhole(n) - 1)];
    DrawSlot(console, n, slot);
    AskWhere(console, slots, ToWhole(n), table, lookup, asked);
    std::string key = UpperCase(NextKey(console, keys, lookup.check));
    // What the worker answers while a line is typed is of no use after it.
    lookup.check.Cancel();
    switch (key[0]) {
      case 'G':
        console.WriteText("Group number in ProBoard: ", Ending::kNone);
        slot.GroupNumber = EnterReal(console, keys);
        break;
      case 'O':
        EnterField(console, keys, "Group name in ProBoard (CD Online): ", slot.OnlineName);
        break;
      case 'F':
        EnterField(console, keys, "Group name in ProBoard (CD Offline): ", slot.OfflineName);
        break;
      case 'C': EnterField(console, keys, "CD name for ANSI/ASCII screen: ", slot.DiscName); break;
      case 'U':
        // The answer for the file being replaced no longer holds.
        console.SetStatusLine("");
        asked.clear();
        EnterField(console, keys, "Full path/filename of Unique File: ", slot.UniqueFile);
        break;
      case 'P':
        if (n > kFirstSlot) n -= 1.0f;
        break;
      case 'N':
        if (n < kLastSlot) n += 1.0f;
        break;
      case 'R': console.SetStatusLine(""); return;
      default: break;
    }
  }
}

}  // namespace cord
