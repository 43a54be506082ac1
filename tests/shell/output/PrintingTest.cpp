// Printing the plain form into a PDF file, read back with pdftotext.
#include <QApplication>
#include <QPrintDialog>
#include <QProcess>
#include <QTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "shell/output/Clipboard.h"
#include "shell/output/Printing.h"
#include "TestRows.h"

using namespace wayfind;
using namespace wayfind::shell;

namespace {

// A long listing (Dist and Heading hidden) of `count` towns.
CResultTable Listing(int count) {
  CResultTable table;
  table.m_abShown[kColDist] = table.m_abShown[kColHeading] = false;
  for (int i = 0; i < count; ++i) {
    table.m_aRows.push_back(Row("", "", "Town " + std::to_string(i) + " [" + std::to_string(i % 90) +
                                            ".5N, " + std::to_string(i % 80) + ".0E]"));
  }
  return table;
}

QString Run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(60000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

QString Text(const std::string& form) {
  return QString::fromUtf8(form.data(), qsizetype(form.size())).replace("\r\n", "\n");
}

// The pages of a PDF as pdftotext reads them, trailing blanks dropped.
QStringList PdfPages(const QString& pdf) {
  QStringList pages = Run("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"}).split('\f');
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  for (QString& page : pages) {
    QStringList lines = page.split('\n');
    for (QString& line : lines) line.remove(QRegularExpression("\\s+$"));
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    page = lines.join('\n') + '\n';
  }
  return pages;
}

}  // namespace

class PrintingTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;

 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
        QStandardPaths::findExecutable("pdfinfo").isEmpty()) {
      QSKIP("pdftotext and pdfinfo are needed (poppler-utils)");
    }
    QVERIFY(m_dir.isValid());
  }

  void emptyListPrintsNothing() {
    const QString pdf = m_dir.filePath("empty.pdf");
    const PrintOutcome outcome = PrintTextToPdf(ExportText(CResultTable{}, ExportForm::Plain), pdf);
    QCOMPARE(outcome.m_nPages, 0);
    QVERIFY(!outcome.m_bAborted);
    QVERIFY(!QFile::exists(pdf));
  }

  // The print dialog offers printing to a PDF file; cancelling it prints nothing.
  void cancelledDialogPrintsNothing() {
    bool offeredFile = false;
    bool answered = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      offeredFile = dialog->testOption(QAbstractPrintDialog::PrintToFile);
      answered = true;
      dialog->reject();
    });
    PrintText(nullptr, ExportText(Listing(3), ExportForm::Plain));
    QVERIFY(answered);
    QVERIFY(offeredFile);
  }

  // A document that cannot start (here: a file that cannot be written)
  // sends no page and reports the abort.
  void aJobThatCannotStartPrintsNothing() {
    const QString pdf = m_dir.filePath("no such folder/listing.pdf");
    const PrintOutcome outcome = PrintTextToPdf(ExportText(Listing(3), ExportForm::Plain), pdf);
    QVERIFY(outcome.m_bAborted);
    QCOMPARE(outcome.m_nPages, 0);
    QVERIFY(!QFile::exists(pdf));
  }

  // Every page but the last is full, and the pages read back are the plain
  // form: nothing lost or repeated at a page break.
  void printedTextIsThePlainForm_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::newRow("one row") << 1 << 1;
    QTest::newRow("one page") << 40 << 1;
    QTest::newRow("many pages") << 500 << 0;  // 0: worked out from the first page
  }
  void printedTextIsThePlainForm() {
    QFETCH(int, rows);
    QFETCH(int, pages);
    const std::string text = ExportText(Listing(rows), ExportForm::Plain);
    const QString pdf = m_dir.filePath(QString("listing%1.pdf").arg(rows));
    const PrintOutcome outcome = PrintTextToPdf(text, pdf);
    QVERIFY(!outcome.m_bAborted);

    const QStringList read = PdfPages(pdf);
    QCOMPARE(read.size(), outcome.m_nPages);
    QVERIFY(Run("pdfinfo", {pdf}).contains(QRegularExpression(
        QString("Pages:\\s+%1\\n").arg(outcome.m_nPages))));
    QCOMPARE(read.join(QString()), Text(text));

    const int perPage = read.first().count('\n');
    if (pages == 0) {
      QVERIFY2(perPage > 40, qPrintable(QString::number(perPage)));  // 10 points on A4
      pages = (rows + perPage - 1) / perPage;
    }
    QCOMPARE(outcome.m_nPages, pages);
    for (int i = 0; i + 1 < read.size(); ++i) QCOMPARE(read[i].count('\n'), perPage);
  }

  // Route rows in the plain form, record bytes in either encoding, and a
  // line too long for the page that wraps at a word boundary.
  void routeRowsAndLongLines() {
    CResultTable table;
    table.m_aRows = {Row("0.0", "", "Caf\xC3\xA9 Noir [12.3N, 45.6E]"),
                     Row("12.3", "NE", "Caf\xE9 Blanc [1.0N, 2.0E]"),
                     Row("7.25", "SSW", std::string(30, ' ') + "a" + std::string(200, '.') +
                                            " word after a very long one")};
    const std::string text = ExportText(table, ExportForm::Plain);
    const QString pdf = m_dir.filePath("route.pdf");
    const PrintOutcome outcome = PrintTextToPdf(text, pdf);
    QCOMPARE(outcome.m_nPages, 1);
    QVERIFY(!outcome.m_bAborted);
    const QStringList lines = PdfPages(pdf).join(QString()).split('\n');
    // pdftotext reads the blanks between fields only roughly.
    QCOMPARE(lines.value(0).simplified(), QString("0.0 : : Caf\u00E9 Noir [12.3N, 45.6E]"));
    QCOMPARE(lines.value(1).simplified(), QString("12.3 : NE : Caf\u00E9 Blanc [1.0N, 2.0E]"));
    QCOMPARE(lines.value(2).simplified(), QString("7.2 : SSW :"));
    // The long line breaks at the blank before "a....", the word of dots too
    // wide for the page is broken inside the page, then the last words follow.
    QVERIFY(lines.size() >= 6);
    for (const QString& line : lines) QVERIFY2(line.size() < 100, qPrintable(line));
    QCOMPARE(lines.mid(3).join(QString()).count('.'), 200);
    QVERIFY(lines.join(' ').simplified().endsWith("word after a very long one"));
  }

  void aFixedPitchFaceIsUsed() {
    const QString pdf = m_dir.filePath("font.pdf");
    PrintTextToPdf(ExportText(Listing(3), ExportForm::Plain), pdf);
    const QString fonts = Run("pdffonts", {pdf});
    if (fonts.isEmpty()) QSKIP("pdffonts is missing");
    QVERIFY2(fonts.contains(QRegularExpression("Mono|Courier", QRegularExpression::CaseInsensitiveOption)),
             qPrintable(fonts));
  }
};

QTEST_MAIN(PrintingTest)
#include "PrintingTest.moc"
