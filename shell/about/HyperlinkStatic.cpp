#include "shell/about/HyperlinkStatic.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPalette>
#include <QUrl>

CHyperlinkStatic::CHyperlinkStatic(QWidget* parent) : CHyperlinkStatic(QString(), parent) {}

CHyperlinkStatic::CHyperlinkStatic(const QString& text, QWidget* parent)
    : QLabel(text, parent),
      m_textColour(palette().color(QPalette::WindowText)),
      m_backgroundColour(palette().color(QPalette::Button)),
      m_fontDescription(QApplication::font()) {
  // The text is shown as it is: a label never interprets markup.
  setTextFormat(Qt::PlainText);
  setAutoFillBackground(true);
  ApplyColours();
  ApplyFont();
}

void CHyperlinkStatic::SetLabelColour(const QColor& colour) {
  m_textColour = colour;
  ApplyColours();
  Redraw();
}

void CHyperlinkStatic::SetLabelBold(bool bold) {
  // Fixed weights, whatever the application font's own weight is.
  m_fontDescription.setWeight(bold ? QFont::Bold : QFont::Normal);
  ApplyFont();
  Redraw();
}

void CHyperlinkStatic::SetLabelUnderline(bool underline) {
  m_fontDescription.setUnderline(underline);
  ApplyFont();
  Redraw();
}

void CHyperlinkStatic::SetLinkMode(bool link) {
  m_bLink = link;
  if (link) {
    SetLabelColour(QColor(0, 0, 255));
    SetLabelUnderline(true);
    setCursor(Qt::UpArrowCursor);
  }
  Redraw();
}

void CHyperlinkStatic::mousePressEvent(QMouseEvent* event) {
  if (m_bLink && event->button() == Qt::LeftButton) {
    // The desktop's URL handler opens mail links and web pages; nothing
    // goes through a shell, and a failed open is not reported.
    QDesktopServices::openUrl(QUrl(text(), QUrl::StrictMode));
    emit clicked();
  }
  QLabel::mousePressEvent(event);
}

void CHyperlinkStatic::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() != QEvent::PaletteChange || m_bApplyingPalette) return;
  m_backgroundColour = palette().color(QPalette::Button);
  ApplyColours();
  Redraw();
}

void CHyperlinkStatic::ApplyColours() {
  // Only the two roles the label draws with are set on it; every other role,
  // the button colour above all, keeps following the parent and the
  // application, so a palette change still reaches changeEvent with the new
  // button colour.
  m_bApplyingPalette = true;
  QPalette pal;
  pal.setResolveMask(0);
  pal.setColor(QPalette::WindowText, m_textColour);
  pal.setColor(QPalette::Window, m_backgroundColour);
  setPalette(pal);
  m_bApplyingPalette = false;
}

void CHyperlinkStatic::ApplyFont() { setFont(m_fontDescription); }

void CHyperlinkStatic::Redraw() { repaint(); }
