#include "shell/Settings.h"

#include <QSettings>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "output/TextForms.h"

namespace wayfind::shell {
namespace {

constexpr const char* kOrganisation = "Quillfen";
constexpr const char* kApplication = "Wayfind";
//! A stored text is read back only when it fits a buffer of this many bytes
//! together with its terminating zero.
constexpr std::size_t kTextBuffer = 1024;

//! The flags in the order they are read and written.
struct FlagField {
  const char* m_szName;
  int StoredSettings::*m_pMember;
};
constexpr FlagField kFlags[] = {
    {"m_bMapLinked", &StoredSettings::m_bMapLinked},
    {"m_bShowLifestones", &StoredSettings::m_bShowLifestones},
    {"m_bShowPortals", &StoredSettings::m_bShowPortals},
    {"m_bShowRest", &StoredSettings::m_bShowRest},
    {"m_bShowTowns", &StoredSettings::m_bShowTowns},
    {"m_bShowPortalExits", &StoredSettings::m_bShowPortalExits},
    {"m_bQuickSearch", &StoredSettings::m_bQuickSearch},
    {"m_bUseTowns", &StoredSettings::m_bUseTowns},
    {"m_bUseTiedLifestone", &StoredSettings::m_bUseTiedLifestone},
    {"m_bUseTiedPortal", &StoredSettings::m_bUseTiedPortal},
};
constexpr const char* kCutOffName = "m_dfCutOff";
constexpr const char* kTiedLifestoneName = "m_szTiedLifestone";
constexpr const char* kTiedPortalName = "m_szTiedPortal";

//! A stored 32-bit integer value: a decimal integer (optional sign, digits,
//! nothing else) whose value fits 32 bits signed or unsigned; its bit
//! pattern is returned.
std::optional<std::uint32_t> ReadInt32(const QSettings& store, const char* name) {
  const QVariant value = store.value(name);
  if (!value.isValid() || value.typeId() == QMetaType::QStringList) return std::nullopt;
  const std::string text = value.toString().toStdString();
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return std::nullopt;
  long long number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (number < std::numeric_limits<std::int32_t>::min() ||
      number > static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
    return std::nullopt;
  return static_cast<std::uint32_t>(number);
}

//! A stored text: a text (written as UTF-8) or a byte array (written so for
//! record bytes that are not UTF-8); longer than the buffer allows is not read.
std::optional<std::string> ReadText(const QSettings& store, const char* name) {
  const QVariant value = store.value(name);
  if (!value.isValid()) return std::nullopt;
  std::string bytes;
  if (value.typeId() == QMetaType::QByteArray)
    bytes = value.toByteArray().toStdString();
  else if (value.typeId() == QMetaType::QString)
    bytes = value.toString().toStdString();
  else
    return std::nullopt;
  if (bytes.size() + 1 > kTextBuffer) return std::nullopt;
  return bytes;
}

QVariant TextValue(const std::string& bytes) {
  if (IsValidUtf8(bytes)) return QString::fromStdString(bytes);
  return QByteArray::fromStdString(bytes);
}

const char* StatusText(QSettings::Status status) {
  return status == QSettings::AccessError ? "the file could not be written" : "the file is damaged";
}

}  // namespace

StoredSettings ReadSettings(const StoredSettings& initial) {
  StoredSettings settings = initial;
  const QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
  if (store.status() != QSettings::NoError) return settings;
  for (const FlagField& flag : kFlags)
    if (const auto value = ReadInt32(store, flag.m_szName)) settings.*flag.m_pMember = *value != 0 ? 1 : 0;
  if (const auto value = ReadInt32(store, kCutOffName)) settings.m_dfCutOff = static_cast<double>(*value);
  if (auto text = ReadText(store, kTiedLifestoneName)) settings.m_szTiedLifestone = std::move(*text);
  if (auto text = ReadText(store, kTiedPortalName)) settings.m_szTiedPortal = std::move(*text);
  return settings;
}

bool WriteSettings(const StoredSettings& settings) {
  QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
  // A damaged file is replaced as a whole rather than merged into.
  if (store.status() != QSettings::NoError) store.clear();
  for (const FlagField& flag : kFlags) store.setValue(flag.m_szName, settings.*flag.m_pMember);
  store.setValue(kCutOffName, CutOffToStored(settings.m_dfCutOff));
  store.setValue(kTiedLifestoneName, TextValue(settings.m_szTiedLifestone));
  store.setValue(kTiedPortalName, TextValue(settings.m_szTiedPortal));
  store.sync();
  if (store.status() == QSettings::NoError) return true;
  std::fprintf(stderr, "wayfind: the settings were not saved to %s: %s\n",
               store.fileName().toLocal8Bit().constData(), StatusText(store.status()));
  return false;
}

std::int32_t CutOffToStored(double cutoff) {
  if (std::isnan(cutoff)) return 0;
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  constexpr double kMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  if (cutoff >= kMax) return std::numeric_limits<std::int32_t>::max();
  if (cutoff <= kMin) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(std::trunc(cutoff));
}

}  // namespace wayfind::shell
