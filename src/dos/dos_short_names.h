// SPDX-License-Identifier: MIT
// The DOS names of a host directory as a DOS emulator shows them (DOSBox is
// the reference), and a name typed in DOS as DOS cuts it; the one lookup of a
// typed name in a listing is ListingCache's (Match, then MatchDosForm).
//
// The names DOS shows, worked out by listing directories in DOSBox 0.74:
// - A host name of the 8.3 shape (no blank, at most 8 bytes before its first
//   dot and at most 3 after it, dots included) is shown upper-cased, one
//   trailing dot dropped: `trail.` is TRAIL, `ab.cd.` AB.CD, `.3P` and `..ME`
//   stay as they are, `e.e.e` is E.E.E.
// - Any other name, one that would show as `..` (`...`), and one whose
//   upper-case form an earlier entry already shows, gets an alias: blanks
//   removed, then leading dots unless what is left has the 8.3 shape; the
//   part before the first dot upper-cased and cut, `~` and a number, and the
//   first 3 bytes after the last dot: `LongFileName.txt` LONGFI~1.TXT, `two
//   words.txt` TWOWOR~1.TXT, `my.file.name.txt` MY~1.TXT, `.hidden`
//   HIDDEN~1, `.x y` ~1.XY.
// - Numbers go by the first 6 bytes of that part, in the host's listing
//   order, whatever the extension or kind: the names starting LONGFI are
//   LONGFI~1 to LONGFI~9, then LONGF~10 to LONGF~99 (the part cut to leave
//   room for the number). Upper-casing is ASCII only; lengths count bytes,
//   and bytes 80h and above are compared as they are.
// Limits: where one cut part is the beginning of another (`a b.c` AB~1.C and
// `abc.defg`), DOSBox's numbers depend on the rest of the directory (it gives
// ABC~2.DEF there, ABC~1.DEF without `a b.c`); here each cut part is numbered
// alone. A host file spelled like an alias that an earlier entry takes
// (`LongFileName.txt`, then `LONGFI~1.TXT`) shows as the next number, as in
// DOSBox; listed before it, DOSBox shows both as LONGFI~1.TXT and reaches only
// the host file, where here the long name moves on to LONGFI~2.TXT. Beyond
// these, DOSBox's numbers depend on the rest of the folder in ways not
// modelled (after AB~1.C, `abc.defg` is ABC~2.DEF; a random folder of forty
// names gets another number for one alias in two). Other emulators number
// differently.
// - A name of the 8.3 shape ending in two dots (`x..`) is neither listed nor
//   reached: its shown name is empty.
//
// A typed name is cut as DOS cuts it: its blanks dropped (`G AMES.ID` is
// GAMES.ID), 8 bytes before the dot, 3 after, a trailing dot dropped
// (`ABCDEFGHXYZ.IJKL` is ABCDEFGH.IJK, `NOEXT.` NOEXT, `.3P` .3P); one with a
// second dot (`..ME`, `AB.CD.`) names nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_fs.h"

namespace cord {

// What a typed name stands for in one directory.
struct DosNameMatch {
  enum Kind {
    kMissing,   // nothing of that name
    kEntry,     // the listing's entry `index`
    kNul,       // the device NUL, in every existing directory (`DIR\NUL`)
    kReserved,  // another DOS device name (CON, AUX, PRN, COM1-4, LPT1-3)
  };
  Kind kind = kMissing;
  std::size_t index = 0;
};

// The DOS names shown for `listing`, one per entry, in its order; empty for
// an entry DOS does not show.
std::vector<std::string> DosShortNames(const std::vector<DirEntry>& listing);

// True when DOS shows host name `name` upper-cased as it is, unless an
// earlier entry shows that name already: the 8.3 shape, no trailing dot.
bool ShowsAsUpperCase(std::string_view name);

// The aliases made so far in one directory, counted by the first 6 bytes of
// their cut part.
class DosAliasNumbers {
 public:
  // The number of the next alias whose cut part begins `start`.
  unsigned Next(std::string_view start);

 private:
  std::map<std::string, unsigned, std::less<>> counts_;
};

// Whether a name is shown for an entry listed before the one at hand.
using DosNameTaken = std::function<bool(std::string_view shown)>;

// The name DOS shows for host name `name`, given what the entries listed
// before it show (`taken`) and the aliases made for them (`numbers`): empty
// when DOS does not show it. DosShortNames is this for each entry in turn.
std::string DosShortName(std::string_view name, const DosNameTaken& taken,
                         DosAliasNumbers& numbers);

// The longest name CutDosName gives: 8 bytes, a dot, 3 bytes.
inline constexpr std::size_t kMostCutBytes = 12;

// `typed` as DOS cuts it (blanks dropped, upper case, 8.3, no trailing dot);
// empty when it names no file: empty, a second dot, nothing but a dot.
std::string CutDosName(std::string_view typed);
// The same into `cut`, without allocating: its length, 0 when it names no file.
std::size_t CutDosName(std::string_view typed, char (&cut)[kMostCutBytes]);

// True when CutDosName gives `typed` itself, upper-cased (no blank, at most
// 8 bytes before a dot and 1 to 3 after it, one dot at most), with the bytes
// before the dot in `base_bytes`: such a name is looked up without a cut.
bool IsCutName(std::string_view typed, std::size_t* base_bytes);
// The same of a name of `size` bytes with no blank and no second dot, its
// dot at `dot` (npos when none), for a caller that read its bytes already.
bool IsCutShape(std::size_t size, std::size_t dot);

// What a typed path part of dots only stands for, its blanks dropped, as
// DOSBox takes it: 1 for `.` (the folder itself), 2 for `..` and any longer
// run (`...` is the parent too); 0 for any other part.
int DotsPart(std::string_view part);

// Which device a typed component names: the part before its dot, blanks
// dropped, is the device's name (NUL.TXT and `N UL` are NUL), in any case.
DosNameMatch::Kind DosDeviceName(std::string_view typed);

}  // namespace cord
