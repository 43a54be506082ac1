#pragma once

//! CHyperlinkStatic: a text label with its own text colour, a bold or
//! underlined variant of the application font, and an optional link mode.
//! In link mode a left press opens the label's own text (a mailto: or web
//! address) through the desktop's URL handler; the label is then blue,
//! underlined and shows the upward-arrow cursor. Turning link mode off stops
//! the reaction to presses but keeps the look. The background follows the
//! palette's button colour whenever the palette changes; the text colour stays.

#include <QColor>
#include <QLabel>

class CHyperlinkStatic : public QLabel {
  Q_OBJECT

 public:
  explicit CHyperlinkStatic(QWidget* parent = nullptr);
  explicit CHyperlinkStatic(const QString& text, QWidget* parent = nullptr);

  void SetLabelColour(const QColor& colour);
  void SetLabelBold(bool bold);
  void SetLabelUnderline(bool underline);
  void SetLinkMode(bool link);

  [[nodiscard]] bool IsLinkMode() const { return m_bLink; }
  [[nodiscard]] QColor LabelColour() const { return m_textColour; }
  [[nodiscard]] QColor BackgroundColour() const { return m_backgroundColour; }

 signals:
  //! Emitted for a left press while link mode is on, after the text was handed to the URL handler.
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ApplyColours();
  void ApplyFont();
  void Redraw();

  QColor m_textColour;
  QColor m_backgroundColour;
  QFont m_fontDescription;
  bool m_bLink = false;
  bool m_bApplyingPalette = false;
};
