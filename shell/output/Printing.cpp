/*
 * Lays text out on a printer page by page. The print dialog and the PDF path only set up a
 * QPrinter; both hand it to PrintOnPrinter, which does all the drawing. There FillPage picks how
 * much of the remaining text goes on a page by calling back to measure prefixes with the same
 * painter, font and wrap option that then draw them, so measured and drawn line breaks agree.
 */
#include "shell/output/Printing.h"

#include <QFont>
#include <QTextOption>
#include <cmath>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "output/PageFill.h"

namespace wayfind::shell {
namespace {

// Ten-point "Courier"; the hints make the fallback a fixed-pitch face.
QFont PrintFont() {
  QFont font(QStringLiteral("Courier"));
  font.setStyleHint(QFont::TypeWriter, QFont::PreferOutline);
  font.setFixedPitch(true);
  font.setPointSize(10);
  return font;
}

// Word wrap at the page width; a word wider than the page is broken
// rather than cut off at the paper's edge. Tabs stop every 8 characters.
QTextOption PageOption(const QFontMetricsF& metrics) {
  QTextOption option(Qt::AlignLeft | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTabStopDistance(8 * metrics.horizontalAdvance(QLatin1Char(' ')));
  return option;
}

// Lines end in "\r\n" in the text; Qt lays out "\n" alone.
QString PageString(std::string_view text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

}  // namespace

PrintOutcome PrintOnPrinter(QPrinter& printer, const std::string& text) {
  PrintOutcome outcome;
  if (text.empty()) return outcome;

  const QFont font = PrintFont();
  const QRect paper = printer.pageLayout().paintRectPixels(printer.resolution());
  // Only the size is taken from the paint rectangle: the painter's origin is already the corner of
  // the printable area.
  const QRect area(0, 0, paper.width(), paper.height());
  if (area.isEmpty()) {
    // A page that holds nothing would take one character per page.
    outcome.m_bAborted = true;
    return outcome;
  }

  QPainter painter;
  if (!painter.begin(&printer)) {
    outcome.m_bAborted = true;
    return outcome;
  }
  painter.setFont(font);
  // The metrics are taken for the printer, because the tab distance has to be in its pixels and
  // not in the screen's.
  const QTextOption option = PageOption(QFontMetricsF(painter.font(), &printer));
  // The page's width makes lines wrap as they will when drawn; the huge height lets a prefix
  // measure taller than the page, which shows that it does not fit.
  const QRectF measureArea(0, 0, area.width(), 1e9);
  const MeasureHeight measure = [&](std::string_view prefix) -> long long {
    if (prefix.empty()) return 0;
    // Rounded up so that a fraction of a pixel counts: 100.2 becomes 101, more than a page 100
    // high.
    return static_cast<long long>(std::ceil(painter.boundingRect(measureArea, PageString(prefix), option).height()));
  };

  std::string_view rest = text;
  std::size_t window = kFirstPageWindow;
  while (!rest.empty()) {
    // Beginning the painter opened the first page, so a new one is asked for only from the second
    // on.
    if (outcome.m_nPages > 0 && !printer.newPage()) {
      printer.abort();
      outcome.m_bAborted = true;
      return outcome;
    }
    const std::size_t length = FillPage(rest, area.height(), measure, window);
    painter.drawText(QRectF(area), PageString(rest.substr(0, length)), option);
    ++outcome.m_nPages;
    // The loop comes to its end only if each page takes at least one byte off the rest.
    rest.remove_prefix(length);
    window = NextPageWindow(length);
  }
  if (!painter.end()) outcome.m_bAborted = true;
  return outcome;
}

void PrintText(QWidget* parent, const std::string& text) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parent);
  dialog.setObjectName("printDialog");
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  // PrintOnPrinter prints the whole text, so the dialog offers no choice of a part.
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintOnPrinter(printer, text);
}

PrintOutcome PrintTextToPdf(const std::string& text, const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageSize(QPageSize(QPageSize::A4));
  return PrintOnPrinter(printer, text);
}

}  // namespace wayfind::shell
