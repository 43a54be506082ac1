#pragma once
//! Printing the result list's plain form: 10-point Courier (or the system's
//! fixed-pitch match), word-wrapped at the printable width, each page the
//! longest prefix of the rest that fits. No header, footer or page number;
//! no margin beyond the printer's own.

#include <QString>
#include <string>

class QPrinter;
class QWidget;

namespace wayfind::shell {

//! How a print job went.
struct PrintOutcome {
  int m_nPages = 0;         //!< pages sent
  bool m_bAborted = false;  //!< the job was aborted (it could not start, a page failed, no page area)
};

//! Shows the print dialog ("Print to File (PDF)" is always one of its
//! printers) and, unless it is cancelled, prints `text` (UTF-8).
void PrintText(QWidget* parent, const std::string& text);

//! Prints `text` on a printer already set up. An empty text sends no job.
PrintOutcome PrintOnPrinter(QPrinter& printer, const std::string& text);

//! Prints `text` into the PDF file `path` on A4, as PrintText would.
PrintOutcome PrintTextToPdf(const std::string& text, const QString& path);

}  // namespace wayfind::shell
