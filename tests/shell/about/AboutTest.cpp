// The link label, the version record and its texts, and the About box.

#include <QApplication>
#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <map>
#include <sstream>

#include "shell/about/AboutDlg.h"
#include "shell/about/HyperlinkStatic.h"
#include "shell/about/Startup.h"
#include "shell/about/VersionRecord.h"

using wayfind::CVersionRecord;
using wayfind::shell::CAboutDlg;

namespace {

// Takes the place of the desktop's URL handler for the schemes under test.
class CUrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Kept in order of arrival, which the checks by index rely on.
  QList<QUrl> m_aOpened;
 public slots:
  // Qt calls this slot by its name, given as the string "Open" in init(), so the two must be
  // renamed together.
  void Open(const QUrl& url) { m_aOpened.append(url); }
};

// Files every string under the 040904B0 table, whatever translations are passed. The default
// translation leads to that same key; a test that wants another language has to add its strings
// under their full path itself.
CVersionRecord RecordWith(std::initializer_list<std::pair<const char*, const char*>> strings,
                          std::vector<std::pair<std::uint16_t, std::uint16_t>> translations = {
                              {0x0409, 0x04B0}}) {
  CVersionRecord record;
  record.m_aTranslations = std::move(translations);
  for (const auto& [name, text] : strings)
    record.m_aStrings.emplace(std::string("\\StringFileInfo\\040904B0\\") + name, text);
  return record;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, with init() and cleanup() around each run.
class AboutTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void linkClick_data();
  void linkClick();
  void linkModeLook();
  void boldWeightsAreFixed();
  void paletteChangeRenewsBackgroundOnly();

  void versionFlags_data();
  void versionFlags();
  void versionOfOtherStrings_data();
  void versionOfOtherStrings();
  void versionMissingLeavesLabel();
  void queryLanguageKeys();

  void serverRequest_data();
  void serverRequest();
  void answersBeforeToolkit_data();
  void answersBeforeToolkit();

  void aboutBoxTexts();
  void aboutBoxWithoutRecord();
  void aboutBoxClicks();

 private:
  // One recorder serves all tests, so what it holds has to be cleared before each run.
  CUrlRecorder m_recorder;
};

// Routes the schemes to the recorder, so a click on a link never starts a real mail program or
// browser during the tests.
void AboutTest::init() {
  m_recorder.m_aOpened.clear();
  for (const char* scheme : {"mailto", "https", "http", "file"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_recorder, "Open");
}

// Gives the schemes back to Qt, so that no handler still points to the recorder once a test is
// over. The list must name the same schemes as init().
void AboutTest::cleanup() {
  for (const char* scheme : {"mailto", "https", "http", "file"})
    QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// The rows vary the text, the history of link mode and the mouse button; the expected URL is empty
// where the press must open nothing.
void AboutTest::linkClick_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QList<bool>>("modes");  // SetLinkMode calls in order
  QTest::addColumn<int>("button");
  QTest::addColumn<QString>("opened");  // empty: nothing opened

  const QString mail = QStringLiteral("mailto:someone@quillfen.example");
  QTest::newRow("plain label") << mail << QList<bool>{} << int(Qt::LeftButton) << QString();
  QTest::newRow("link mail") << mail << QList<bool>{true} << int(Qt::LeftButton) << mail;
  QTest::newRow("link web") << QStringLiteral("https://quillfen.example/x?y=1") << QList<bool>{true}
                            << int(Qt::LeftButton)
                            << QStringLiteral("https://quillfen.example/x?y=1");
  // The modes are replayed in order and the last one decides: a label that was once a link opens
  // nothing after link mode is switched off.
  QTest::newRow("link then off") << mail << QList<bool>{true, false} << int(Qt::LeftButton)
                                 << QString();
  QTest::newRow("right button") << mail << QList<bool>{true} << int(Qt::RightButton) << QString();
  // Shell syntax is no command: the text goes to the URL handler as one URL.
  QTest::newRow("shell syntax") << QStringLiteral("https://quillfen.example/$(true);x")
                                << QList<bool>{true} << int(Qt::LeftButton)
                                << QStringLiteral("https://quillfen.example/$(true);x");
}

// Only a press is sent, never a release, so the link has to open on the press itself.
void AboutTest::linkClick() {
  QFETCH(QString, text);
  QFETCH(QList<bool>, modes);
  QFETCH(int, button);
  QFETCH(QString, opened);

  CHyperlinkStatic label(text);
  for (const bool mode : modes) label.SetLinkMode(mode);
  // The spy has to be connected before the press, since it records only signals sent after it was
  // made.
  QSignalSpy clicks(&label, &CHyperlinkStatic::clicked);
  label.show();
  QTest::mousePress(&label, Qt::MouseButton(button));

  if (opened.isEmpty()) {
    QCOMPARE(m_recorder.m_aOpened.size(), 0);
  } else {
    QCOMPARE(m_recorder.m_aOpened.size(), 1);
    // The text must reach the handler unaltered, including characters such as "$(" and ";".
    QCOMPARE(m_recorder.m_aOpened.front().toString(), opened);
  }
  // The clicked signal follows the same condition as the opening: link mode and the left button. A
  // plain label sends none, even for a left press.
  QCOMPARE(clicks.size(), label.IsLinkMode() && button == Qt::LeftButton ? 1 : 0);
}

// Link mode gives the label its blue colour, underline and cursor, but leaving the mode takes none
// of them back.
void AboutTest::linkModeLook() {
  CHyperlinkStatic label(QStringLiteral("https://quillfen.example/"));
  QCOMPARE(label.LabelColour(), QApplication::palette().color(QPalette::WindowText));
  QVERIFY(!label.font().underline());

  label.SetLinkMode(true);
  QCOMPARE(label.LabelColour(), QColor(0, 0, 255));
  QCOMPARE(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
  QVERIFY(label.font().underline());
  QCOMPARE(label.cursor().shape(), Qt::UpArrowCursor);

  // From here only the behaviour is plain again: IsLinkMode() is false while colour, underline and
  // cursor stay as the link had them.
  label.SetLinkMode(false);
  QVERIFY(!label.IsLinkMode());
  QCOMPARE(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
  QVERIFY(label.font().underline());
  QCOMPARE(label.cursor().shape(), Qt::UpArrowCursor);
}

// Bold on and off set the fixed weights 700 and 400; they do not go back to the weight the label
// began with.
void AboutTest::boldWeightsAreFixed() {
  const QFont saved = QApplication::font();
  QFont light = saved;
  light.setWeight(QFont::Light);
  // Has to come before the label is made, because the label takes its starting weight from the
  // application font.
  QApplication::setFont(light);

  CHyperlinkStatic label(QStringLiteral("0"));
  QCOMPARE(label.font().weight(), QFont::Light);
  label.SetLabelBold(true);
  QCOMPARE(int(label.font().weight()), 700);
  // The label began as Light, yet switching bold off gives 400 and not Light: the earlier weight
  // is not remembered.
  label.SetLabelBold(false);
  QCOMPARE(int(label.font().weight()), 400);
  // Underlining must change nothing but the underline, so the weight set just before has to
  // remain.
  label.SetLabelUnderline(true);
  QCOMPARE(int(label.font().weight()), 400);
  QVERIFY(label.font().underline());

  QApplication::setFont(saved);
}

// The label paints its background in the Button colour of the palette around it. That colour must
// follow later changes, while a text colour set on the label itself must outlast them.
void AboutTest::paletteChangeRenewsBackgroundOnly() {
  const QPalette saved = QApplication::palette();
  QWidget parent;
  auto* label = new CHyperlinkStatic(QStringLiteral("12"), &parent);
  // A colour of the label's own, unlike any in the changed palettes, so that a text colour
  // overwritten by a palette change would show.
  label->SetLabelColour(QColor(0, 128, 0));
  QVERIFY(label->autoFillBackground());
  // The Button colour is stored in the label's Window role, the one that autoFillBackground paints
  // with.
  QCOMPARE(label->palette().color(QPalette::Window), saved.color(QPalette::Button));

  // A change of the desktop's colours reaches the label through the application.
  QPalette changed = saved;
  changed.setColor(QPalette::Button, QColor(200, 10, 30));
  // The text colour is changed as well, to show that the label does not take it over: further down
  // it must still be the green set above.
  changed.setColor(QPalette::WindowText, QColor(9, 9, 9));
  QApplication::setPalette(changed);
  // The application delivers its palette change to the widgets by posted events.
  QCoreApplication::sendPostedEvents();
  QCOMPARE(label->BackgroundColour(), QColor(200, 10, 30));
  QCOMPARE(label->palette().color(QPalette::Window), QColor(200, 10, 30));
  QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));

  // And through a parent whose palette changes.
  QPalette parentPalette = parent.palette();
  parentPalette.setColor(QPalette::Button, QColor(1, 2, 3));
  // The new colour is checked straight after this call, without sending posted events as for the
  // application's palette.
  parent.setPalette(parentPalette);
  QCOMPARE(label->palette().color(QPalette::Window), QColor(1, 2, 3));
  QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 128, 0));

  // The palette belongs to the whole application, so the tests that follow need the saved one
  // back.
  QApplication::setPalette(saved);
}

// Read from the rows, the flags combine bit by bit: 0x80 takes FileVersion and its absence
// ProductVersion, 0x40 shortens "Version " to "v", and 0x20, 0x10, 0x08 and 0x04 pick the first to
// fourth component. 0x03 adds both builds in brackets. So 0xB0 is 0x80 + 0x20 + 0x10, giving
// "Version 1.6".
void AboutTest::versionFlags_data() {
  QTest::addColumn<unsigned>("flags");
  QTest::addColumn<QString>("expected");

  // The program's own record: FileVersion and ProductVersion "1, 6, 0, 0",
  // empty SpecialBuild and PrivateBuild.
  QTest::newRow("0xB0 about box") << 0xB0u << "Version 1.6";
  QTest::newRow("0x30 product version") << 0x30u << "Version 1.6";
  QTest::newRow("0xBC all four") << 0xBCu << "Version 1.6.0.0";
  QTest::newRow("0xF0 short prefix") << 0xF0u << "v1.6";
  QTest::newRow("0x80 no component") << 0x80u << "Version";
  QTest::newRow("0xC0 short, none") << 0xC0u << "v";
  // Dots stand only between chosen components, so a lone second component has none in front of it.
  QTest::newRow("0x90 second only") << 0x90u << "Version 6";
  QTest::newRow("0xA8 first and third") << 0xA8u << "Version 1.0";
  QTest::newRow("0x98 second and third") << 0x98u << "Version 6.0";
  QTest::newRow("0x84 fourth only") << 0x84u << "Version 0";
  QTest::newRow("0xA4 first and fourth") << 0xA4u << "Version 1.0";
  // The empty brackets are expected: both build strings exist in the record, though empty, and
  // being found is what counts.
  QTest::newRow("0xB3 empty builds") << 0xB3u << "Version 1.6 () ()";
}

// The label starts with a placeholder text, so the comparison also shows that the old text is
// replaced and not added to.
void AboutTest::versionFlags() {
  QFETCH(unsigned, flags);
  QFETCH(QString, expected);
  std::string label = "version";
  QVERIFY(wayfind::FormatVersionText(label, flags, &wayfind::ProgramVersionRecord()));
  QCOMPARE(QString::fromStdString(label), expected);
}

// Version strings in other shapes than the program's own, to pin down how a string is cut into
// four components.
void AboutTest::versionOfOtherStrings_data() {
  QTest::addColumn<QString>("fileVersion");
  QTest::addColumn<unsigned>("flags");
  QTest::addColumn<QString>("expected");

  QTest::newRow("dots, blanks at ends") << " \t3.4.5.6\n" << 0xBCu << "Version 3.4.5.6";
  QTest::newRow("mixed separators") << "2-7/1|9" << 0xBCu << "Version 2.7.1.9";
  // The two runs do not come out alike: nothing empty stands between 1 and 2, but the third
  // component is empty and 3 becomes the fourth.
  QTest::newRow("separator runs") << "1,,2;;3" << 0xBCu << "Version 1.2..3";
  // Without a separator the first three components are empty and the
  // whole rest is the fourth.
  QTest::newRow("one number") << "7" << 0xBCu << "Version ...7";
  // The blank after "Version" comes with the first chosen component, even an empty one; with no
  // component chosen, as for 0x80 above, there is no blank.
  QTest::newRow("one number, first") << "7" << 0xA0u << "Version ";
  // The first and second components are both empty, which leaves only the dot that joins them.
  QTest::newRow("only separators") << ",.;" << 0xB0u << "Version .";
  // The fourth component takes all that is left, here "4.5", so nothing of a longer version is
  // lost.
  QTest::newRow("more than four") << "1.2.3.4.5" << 0xBCu << "Version 1.2.3.4.5";
}

void AboutTest::versionOfOtherStrings() {
  QFETCH(QString, fileVersion);
  QFETCH(unsigned, flags);
  QFETCH(QString, expected);
  // Kept in a local, as RecordWith takes plain character pointers and the text must live until
  // that call is done.
  const std::string version = fileVersion.toStdString();
  const CVersionRecord record = RecordWith({{"FileVersion", version.c_str()}});
  std::string label;
  QVERIFY(wayfind::FormatVersionText(label, flags, &record));
  QCOMPARE(QString::fromStdString(label), expected);
}

// When the string asked for cannot be found, FormatVersionText returns false and leaves the label
// as it was. The About box without a record shows its placeholder texts in the same way.
void AboutTest::versionMissingLeavesLabel() {
  std::string label = "version";
  QVERIFY(!wayfind::FormatVersionText(label, 0xB0, nullptr));
  QCOMPARE(label, std::string("version"));

  // A record without the chosen string; the other one is there.
  const CVersionRecord productOnly = RecordWith({{"ProductVersion", "2, 0, 1"}});
  // There is no falling back from one version string to the other: 0xB0 asks for FileVersion,
  // which this record lacks, although ProductVersion is there.
  QVERIFY(!wayfind::FormatVersionText(label, 0xB0, &productOnly));
  QCOMPARE(label, std::string("version"));
  QVERIFY(wayfind::FormatVersionText(label, 0x30, &productOnly));
  QCOMPARE(label, std::string("Version 2.0"));

  // Builds are appended only when their string is found.
  const CVersionRecord special = RecordWith({{"FileVersion", "1.6.0.0"}, {"SpecialBuild", "beta"}});
  // Both build flags are set, but only SpecialBuild exists, so a single pair of brackets follows.
  // The label still held "Version 2.0", which is replaced.
  QVERIFY(wayfind::FormatVersionText(label, 0xB3, &special));
  QCOMPARE(label, std::string("Version 1.6 (beta)"));

  // With neither translations nor strings the lookup must give no value at all, not an empty text.
  const CVersionRecord empty;
  QVERIFY(!wayfind::QueryVersionString(&empty, "FileVersion"));
}

// The lookup takes a string name and, if wanted, a module name and a language key. A module or
// language that does not match gives no value, just like an unknown string name.
void AboutTest::queryLanguageKeys() {
  using wayfind::QueryVersionString;
  QCOMPARE(QueryVersionString("ProductName").value_or("-"), std::string("Veldmoor"));
  QCOMPARE(QueryVersionString("FileVersion", std::string("wayfind")).value_or("-"),
           std::string("1, 6, 0, 0"));
  QCOMPARE(
      QueryVersionString("ProductVersion", std::nullopt, std::string("040904B0")).value_or("-"),
      std::string("1, 6, 0, 0"));
  QCOMPARE(QueryVersionString("LegalCopyright").value_or("-"),
           std::string("Copyright (C) 2026 Quillfen"));
  // An empty string that exists differs from a missing one: the result here is empty, whereas a
  // missing string would give the "-".
  QCOMPARE(QueryVersionString("PrivateBuild").value_or("-"), std::string());
  QVERIFY(!QueryVersionString("ProductName", std::nullopt, std::string("040704B0")));
  QVERIFY(!QueryVersionString("ProductName", std::string("wayfind-cli")));
  QVERIFY(!QueryVersionString("Comments"));

  // The first translation gives the key, as eight upper-case hex digits.
  CVersionRecord german = RecordWith({}, {{0x0407, 0x04e4}, {0x0409, 0x04B0}});
  // The translation was given as 0x04e4, but the key must read 04E4, so hex digits in lower case
  // would miss this entry.
  german.m_aStrings.emplace("\\StringFileInfo\\040704E4\\ProductName", "Veldmoor DE");
  german.m_aStrings.emplace("\\StringFileInfo\\040904B0\\ProductName", "Veldmoor");
  QCOMPARE(QueryVersionString(&german, "ProductName").value_or("-"), std::string("Veldmoor DE"));
  // Without a translation list the key is 040904B0.
  german.m_aTranslations.clear();
  QCOMPARE(QueryVersionString(&german, "ProductName").value_or("-"), std::string("Veldmoor"));
}

// One leading "-" or "/" followed by exactly one of the two words asks for the server. Letter case
// does not matter, nor does the position among the arguments.
void AboutTest::serverRequest_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<bool>("server");

  QTest::newRow("none") << QStringList{} << false;
  QTest::newRow("-Automation") << QStringList{"-Automation"} << true;
  QTest::newRow("/Automation") << QStringList{"/Automation"} << true;
  QTest::newRow("-Embedding") << QStringList{"-Embedding"} << true;
  QTest::newRow("/embedding") << QStringList{"/embedding"} << true;
  QTest::newRow("-AUTOMATION after others")
      << QStringList{"--locations", "w.csv", "-AUTOMATION"} << true;
  QTest::newRow("double dash") << QStringList{"--Automation"} << false;
  QTest::newRow("no prefix") << QStringList{"Automation"} << false;
  QTest::newRow("longer word") << QStringList{"-Automation2"} << false;
  QTest::newRow("only the prefix") << QStringList{"/"} << false;
  QTest::newRow("non-ASCII case") << QStringList{QString::fromUtf8("-\u0130mbedding")} << false;
}

void AboutTest::serverRequest() {
  QFETCH(QStringList, args);
  QFETCH(bool, server);
  std::vector<std::string> list;
  for (const QString& arg : args) list.push_back(arg.toStdString());
  QCOMPARE(wayfind::IsServerRequest(list), server);
}

// Each row gives the arguments and the whole environment the program would see. Exit code 0 is an
// answer on stdout, 1 a refusal on stderr, and -1 stands for starting up normally.
void AboutTest::answersBeforeToolkit_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QStringList>("env");  // NAME=VALUE
  QTest::addColumn<int>("exitCode");     // -1: the program goes on
  QTest::addColumn<QString>("out");      // start of stdout
  QTest::addColumn<QString>("err");      // part of stderr

  const QStringList x11{"DISPLAY=:0"};
  const QString usage = QStringLiteral("Usage: wayfind");
  QTest::newRow("help, no display") << QStringList{"--help"} << QStringList{} << 0 << usage << "";
  QTest::newRow("-h") << QStringList{"-h"} << x11 << 0 << usage << "";
  QTest::newRow("version, no display") << QStringList{"--version"} << QStringList{} << 0
                                       << "Veldmoor Version 1.6.0.0\nCopyright (C) 2026 Quillfen\n"
                                       << "";
  // Help is answered even when the server is asked for as well, and needs no display.
  QTest::newRow("help after automation")
      << QStringList{"-Automation", "--help"} << QStringList{} << 0 << usage << "";
  // Here --help is the value of --locations and not an option of its own, so the program has to go
  // on.
  QTest::newRow("file named --help") << QStringList{"--locations", "--help"} << x11 << -1 << ""
                                     << "";
  QTest::newRow("X display") << QStringList{} << x11 << -1 << ""
                             << "";
  QTest::newRow("Wayland display")
      << QStringList{} << QStringList{"WAYLAND_DISPLAY=wayland-0"} << -1 << ""
      << "";
  // The offscreen platform needs neither an X nor a Wayland display, so the program goes on
  // without either variable.
  QTest::newRow("offscreen") << QStringList{} << QStringList{"QT_QPA_PLATFORM=offscreen"} << -1
                             << ""
                             << "";
  QTest::newRow("no display") << QStringList{} << QStringList{} << 1 << ""
                              << "no display";
  // A variable that is set but empty counts the same as one that is not set.
  QTest::newRow("empty display") << QStringList{} << QStringList{"DISPLAY="} << 1 << ""
                                 << "no display";
  // With xcb asked for by name only an X display will do; the Wayland one that is present does not
  // help.
  QTest::newRow("xcb without X") << QStringList{}
                                 << QStringList{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=w"} << 1
                                 << ""
                                 << "no display";
  // A server request without a display is refused too, but with a message of its own that names
  // the command for passing on the environment.
  QTest::newRow("automation, no display") << QStringList{"-Automation"} << QStringList{} << 1 << ""
                                          << "dbus-update-activation-environment";
}

void AboutTest::answersBeforeToolkit() {
  QFETCH(QStringList, args);
  QFETCH(QStringList, env);
  QFETCH(int, exitCode);
  QFETCH(QString, out);
  QFETCH(QString, err);

  std::vector<std::string> list;
  for (const QString& arg : args) list.push_back(arg.toStdString());
  // Each pair is cut at its first "=", so "DISPLAY=" becomes a variable with an empty value, which
  // the reader must tell apart from a missing one.
  std::map<std::string, std::string> variables;
  for (const QString& pair : env)
    variables[pair.section('=', 0, 0).toStdString()] = pair.section('=', 1).toStdString();
  // Takes the place of getenv: null for a variable that is not set, otherwise a pointer into the
  // map, which must stay unchanged while the pointer is in use. The real environment of the test
  // run plays no part.
  const auto reader = [&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
  std::ostringstream outStream, errStream;
  const auto answer = wayfind::AnswerBeforeToolkit(list, reader, outStream, errStream);
  // No answer means that the program goes on, which the table writes as -1.
  QCOMPARE(answer.value_or(-1), exitCode);
  QVERIFY2(QString::fromStdString(outStream.str()).startsWith(out), outStream.str().c_str());
  QVERIFY2(QString::fromStdString(errStream.str()).contains(err), errStream.str().c_str());
  // An empty expected text matches whatever was printed, so the check above proves nothing for
  // such rows. This one makes sure that stderr stays empty unless the program refuses to start.
  if (exitCode != 1) QCOMPARE(errStream.str(), std::string());
}

// The default dialog fills its labels from the program's own version record, so these texts have
// to change together with that record.
void AboutTest::aboutBoxTexts() {
  CAboutDlg dlg;
  QCOMPARE(dlg.windowTitle(), QStringLiteral("About Veldmoor"));
  // Labels are found by object name. One that is absent gives "<missing>", so the comparison fails
  // with a readable text instead of following a null pointer.
  const auto text = [&dlg](const char* name) {
    auto* label = dlg.findChild<CHyperlinkStatic*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
  };
  QCOMPARE(text("labelProductName"), QStringLiteral("Veldmoor"));
  QCOMPARE(text("labelVersion"), QStringLiteral("Version 1.6"));
  QCOMPARE(text("labelCopyright"), QStringLiteral("Copyright (C) 2026 Quillfen"));
  QCOMPARE(text("labelRights"), QStringLiteral("all rights reserved"));
  QCOMPARE(text("labelLicensing"), QStringLiteral("Licensing:"));
  QVERIFY(text("labelMail").startsWith(QStringLiteral("mailto:")));
  QVERIFY(text("labelMail").endsWith(QStringLiteral("@quillfen.example")));
  QVERIFY(text("labelWeb").startsWith(QStringLiteral("https://quillfen.example/")));

  // Only the mail and web labels may react to a press; the labels in the next loop share the same
  // class but must stay plain.
  for (const char* name : {"labelMail", "labelWeb"})
    QVERIFY2(dlg.findChild<CHyperlinkStatic*>(QString::fromLatin1(name))->IsLinkMode(), name);
  for (const char* name : {"labelCopyright", "labelVersion", "labelProductName", "labelRights", "labelLicensing"})
    QVERIFY2(!dlg.findChild<CHyperlinkStatic*>(QString::fromLatin1(name))->IsLinkMode(), name);

  auto* notice = dlg.findChild<QPlainTextEdit*>(QStringLiteral("noticeText"));
  QVERIFY(notice);
  QVERIFY(notice->isReadOnly());
  QVERIFY(notice->toPlainText().contains(QStringLiteral("Copyright (c) 2026 Quillfen")));
  QVERIFY(notice->toPlainText().contains(QStringLiteral("MIT License")));
}

// With null for both arguments the lookups find nothing, and each label keeps the placeholder text
// it was made with.
void AboutTest::aboutBoxWithoutRecord() {
  CAboutDlg dlg(nullptr, nullptr);
  QCOMPARE(dlg.findChild<CHyperlinkStatic*>(QStringLiteral("labelProductName"))->text(),
           QStringLiteral("productname"));
  QCOMPARE(dlg.findChild<CHyperlinkStatic*>(QStringLiteral("labelVersion"))->text(),
           QStringLiteral("version"));
  QCOMPARE(dlg.findChild<CHyperlinkStatic*>(QStringLiteral("labelCopyright"))->text(),
           QStringLiteral("copyright"));
}

// Presses a plain label first and then both links; the handlers set in init() catch what is
// opened.
void AboutTest::aboutBoxClicks() {
  CAboutDlg dlg;
  dlg.show();
  QTest::mousePress(dlg.findChild<CHyperlinkStatic*>(QStringLiteral("labelCopyright")), Qt::LeftButton);
  // Checked before the links are pressed, since afterwards a URL opened by the plain label could
  // hide among theirs.
  QCOMPARE(m_recorder.m_aOpened.size(), 0);
  QTest::mousePress(dlg.findChild<CHyperlinkStatic*>(QStringLiteral("labelMail")), Qt::LeftButton);
  QTest::mousePress(dlg.findChild<CHyperlinkStatic*>(QStringLiteral("labelWeb")), Qt::LeftButton);
  QCOMPARE(m_recorder.m_aOpened.size(), 2);
  // The recorder keeps the order of the presses, so mail comes first and web second; each must
  // equal the dialog's constant in full, where the text test looks only at the start and the end.
  QCOMPARE(m_recorder.m_aOpened[0].toString(), QString::fromLatin1(CAboutDlg::kMailLink));
  QCOMPARE(m_recorder.m_aOpened[1].toString(), QString::fromLatin1(CAboutDlg::kWebLink));
}

// Makes the QApplication that widgets, fonts and palettes need, then runs the slots of AboutTest.
// The moc file is included after it because classes with Q_OBJECT are declared in this source file
// and not in a header.
QTEST_MAIN(AboutTest)
#include "AboutTest.moc"
