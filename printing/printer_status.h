#pragma once
// What a receipt printer says of itself: asked with ESC/POS real-time
// queries when it is reached directly, or read from its CUPS queue. Whatever
// neither way tells stays unknown, which is not an error.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavru::printing {

enum class Online { unknown, online, offline };
enum class Paper { unknown, ok, near_end, out };
enum class Cover { unknown, closed, open };
enum class Drawer { unknown, closed, open };

struct PrinterStatus {
  Online online = Online::unknown;
  Paper paper = Paper::unknown;
  Cover cover = Cover::unknown;
  Drawer drawer = Drawer::unknown;

  friend bool operator==(const PrinterStatus&, const PrinterStatus&) = default;
};

// DLE EOT 1 (printer), DLE EOT 2 (offline cause), DLE EOT 4 (paper sensors),
// in that order. The printer answers each at once, even in the middle of a
// job, with one byte, in the same order.
inline constexpr std::string_view kStatusQueries{"\x10\x04\x01\x10\x04\x02\x10\x04\x04", 9};

// The bytes that came back for kStatusQueries. A missing answer, or one
// without the bits every status byte has (bits 1 and 4 set, 0 and 7 clear:
// noise, or an answer to something else), leaves its fields unknown; bytes
// after the third are ignored. The drawer switch of the usual drawer closes
// to ground when the drawer shuts, so a high pin 3 reads as open.
PrinterStatus parse_status_answers(std::string_view answers);

// A CUPS queue's IPP printer-state (3 idle, 4 processing, 5 stopped) and its
// printer-state-reasons keywords, with or without their "-error", "-warning"
// or "-report" ending. A stopped queue holds its jobs instead of printing
// them, and is offline like one whose reasons say so. A queue reports the
// paper and the cover only when its backend notices them, so without such a
// reason they are unknown ("none", no reason at all, tells nothing of them);
// it never knows the drawer.
PrinterStatus status_from_cups(int printer_state, const std::vector<std::string>& reasons);

// Why a receipt or a drawer open must not be sent: no paper, then an open
// cover. Being offline does not refuse, since some printers say so while
// merely busy with a job or feeding paper; nor does anything unknown.
std::optional<std::string> refusal(const PrinterStatus& status);

// The words the page sees for each field.
std::string_view to_string(Online online);
std::string_view to_string(Paper paper);
std::string_view to_string(Cover cover);
std::string_view to_string(Drawer drawer);

}  // namespace kavru::printing
