#pragma once
//! The result list on the system clipboard, in the plain form (Copy to
//! Clipboard) or the map-viewer form (while the link is on).

#include <string>

#include "results/ResultRows.h"

namespace wayfind::shell {

enum class ExportForm { Plain, Plotmark };

//! The form of `table` as UTF-8 text: every cell's record bytes decoded for
//! display (as the list shows them), then put into the form, "\r\n" line
//! ends and the map-viewer header included.
std::string ExportText(const CResultTable& table, ExportForm form);

//! Replaces the clipboard's text with `text` (UTF-8), exactly: no
//! terminating zero, line ends unchanged. The clipboard is touched only once
//! the whole text is built. False when there is no clipboard.
bool PutTextOnClipboard(const std::string& text);

//! ExportText handed to PutTextOnClipboard.
bool ExportRows(const CResultTable& table, ExportForm form);

}  // namespace wayfind::shell
