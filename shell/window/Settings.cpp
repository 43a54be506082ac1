#include "shell/window/Settings.h"

#include <QSettings>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <variant>

#include "catalogue/CText.h"
#include "output/TextForms.h"
#include "resources/Product.h"
#include "shell/window/SettingsFile.h"

namespace wayfind::shell {
namespace {

const QString kOrganisation = QString::fromUtf8(kMakerName);
const QString kApplication = QString::fromUtf8(kApplicationName);
//! A stored text is read back only when it fits a buffer of this many bytes
//! together with its terminating zero.
constexpr std::size_t kTextBuffer = 1024;

//! A flag: stored as 0 or 1, read back as 1 for any non-zero number.
struct FlagField {
  int StoredSettings::*m_pMember;
};
//! A real number stored as a 32-bit integer (CutOffToStored), read back as
//! the 32-bit pattern taken unsigned.
struct Int32RealField {
  double StoredSettings::*m_pMember;
};
//! A jump or recall cost stored as a decimal text, read back only when it
//! is one (IsValidCost).
struct CostField {
  double StoredSettings::*m_pMember;
};
//! A text stored as itself, read back when it fits the buffer.
struct TextField {
  std::string StoredSettings::*m_pMember;
};
//! A text of any length stored as itself.
struct LongTextField {
  std::string StoredSettings::*m_pMember;
};
//! A level: a whole number, read back only from 0 to kMaxMyLevel.
struct LevelField {
  int StoredSettings::*m_pMember;
};
//! A count of routes: a whole number from 0 to kMaxKeptRoutes; any other
//! stored value reads as 0.
struct RouteCountField {
  int StoredSettings::*m_pMember;
};
//! A set of portal keys stored as one text of lines, of any length.
struct AvoidListField {
  std::set<CPortalKey> StoredSettings::*m_pMember;
};

struct StoredValue {
  const char* m_szName;
  std::variant<FlagField, Int32RealField, CostField, TextField, LongTextField, LevelField, RouteCountField,
               AvoidListField>
      m_conversion;
};

//! Every stored value, in the order they are read and written.
const StoredValue kStoredValues[] = {
    {"m_bMapLinked", FlagField{&StoredSettings::m_bMapLinked}},
    {"m_bShowLifestones", FlagField{&StoredSettings::m_bShowLifestones}},
    {"m_bShowPortals", FlagField{&StoredSettings::m_bShowPortals}},
    {"m_bShowRest", FlagField{&StoredSettings::m_bShowRest}},
    {"m_bShowTowns", FlagField{&StoredSettings::m_bShowTowns}},
    {"m_bShowPortalExits", FlagField{&StoredSettings::m_bShowPortalExits}},
    {"m_bQuickSearch", FlagField{&StoredSettings::m_bQuickSearch}},
    {"m_bUseTowns", FlagField{&StoredSettings::m_bUseTowns}},
    {"m_bUseTiedLifestone", FlagField{&StoredSettings::m_bUseTiedLifestone}},
    {"m_bUseTiedPortal", FlagField{&StoredSettings::m_bUseTiedPortal}},
    {"m_dfCutOff", Int32RealField{&StoredSettings::m_dfCutOff}},
    {"m_szTiedLifestone", TextField{&StoredSettings::m_szTiedLifestone}},
    {"m_szTiedPortal", TextField{&StoredSettings::m_szTiedPortal}},
    {"m_nMyLevel", LevelField{&StoredSettings::m_nMyLevel}},
    {"m_bSkipOtherRestrictions", FlagField{&StoredSettings::m_bSkipOtherRestrictions}},
    {"m_szAvoidPortals", AvoidListField{&StoredSettings::m_avoidPortals}},
    {"m_szLastSource", TextField{&StoredSettings::m_szLastSource}},
    {"m_szLastDestination", TextField{&StoredSettings::m_szLastDestination}},
    {"m_szRecentSearches", LongTextField{&StoredSettings::m_szRecentSearches}},
    {"m_szWindowGeometry", TextField{&StoredSettings::m_szWindowGeometry}},
    {"m_dfJumpCost", CostField{&StoredSettings::m_dfJumpCost}},
    {"m_dfRecallCost", CostField{&StoredSettings::m_dfRecallCost}},
    {"m_bJumpChoices", FlagField{&StoredSettings::m_bJumpChoices}},
    {"m_nMaxRoutes", RouteCountField{&StoredSettings::m_nMaxRoutes}},
};

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

//! A stored decimal integer: optional sign, digits, nothing else.
std::optional<long long> ReadWholeNumber(const QSettings& store, const char* name) {
  const QVariant value = store.value(name);
  if (!value.isValid() || value.typeId() == QMetaType::QStringList) return std::nullopt;
  return ParseWholeInteger(value.toString().toStdString());
}

//! A stored 32-bit integer value: a decimal integer (optional sign, digits,
//! nothing else) whose value fits 32 bits signed or unsigned; its bit
//! pattern is returned.
std::optional<std::uint32_t> ReadInt32(const QSettings& store, const char* name) {
  const std::optional<long long> number = ReadWholeNumber(store, name);
  if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
      *number > static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
    return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

//! A stored text of any length: a text (written as UTF-8) or a byte array
//! (written so for record bytes that are not UTF-8).
std::optional<std::string> ReadAnyText(const QSettings& store, const char* name) {
  const QVariant value = store.value(name);
  if (!value.isValid()) return std::nullopt;
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().toStdString();
  if (value.typeId() == QMetaType::QString) return value.toString().toStdString();
  return std::nullopt;
}

//! A stored text that fits the buffer; a longer one is not read.
std::optional<std::string> ReadText(const QSettings& store, const char* name) {
  std::optional<std::string> bytes = ReadAnyText(store, name);
  if (bytes && bytes->size() + 1 > kTextBuffer) return std::nullopt;
  return bytes;
}

QVariant TextValue(const std::string& bytes) {
  if (IsValidUtf8(bytes)) return QString::fromStdString(bytes);
  return QByteArray::fromStdString(bytes);
}

//! Every value of the store that reads and converts, over `settings`.
void LoadValues(const QSettings& store, StoredSettings& settings) {
  for (const StoredValue& v : kStoredValues) {
    std::visit(Overloaded{
                   [&](FlagField f) {
                     if (const auto value = ReadInt32(store, v.m_szName)) settings.*f.m_pMember = *value != 0 ? 1 : 0;
                   },
                   [&](Int32RealField r) {
                     if (const auto value = ReadInt32(store, v.m_szName))
                       settings.*r.m_pMember = static_cast<double>(*value);
                   },
                   [&](CostField c) {
                     double cost = 0;
                     const std::optional<std::string> text = ReadText(store, v.m_szName);
                     if (text && CStrtodWhole(*text, cost) && IsValidCost(cost)) settings.*c.m_pMember = cost;
                   },
                   [&](TextField t) {
                     if (auto text = ReadText(store, v.m_szName)) settings.*t.m_pMember = std::move(*text);
                   },
                   [&](LongTextField t) {
                     if (auto text = ReadAnyText(store, v.m_szName)) settings.*t.m_pMember = std::move(*text);
                   },
                   [&](LevelField l) {
                     const auto value = ReadInt32(store, v.m_szName);
                     if (value && *value <= static_cast<std::uint32_t>(kMaxMyLevel))
                       settings.*l.m_pMember = static_cast<int>(*value);
                   },
                   [&](RouteCountField c) {
                     if (!store.contains(v.m_szName)) return;
                     const std::optional<long long> number = ReadWholeNumber(store, v.m_szName);
                     settings.*c.m_pMember = number && *number >= 0 && *number <= kMaxKeptRoutes
                                                 ? static_cast<int>(*number)
                                                 : 0;
                   },
                   [&](AvoidListField a) {
                     if (const auto text = ReadAnyText(store, v.m_szName)) settings.*a.m_pMember = DecodeAvoidList(*text);
                   },
               },
               v.m_conversion);
  }
}

//! Every value of `settings` into the store.
void SaveValues(QSettings& store, const StoredSettings& settings) {
  for (const StoredValue& v : kStoredValues) {
    std::visit(Overloaded{
                   [&](FlagField f) { store.setValue(v.m_szName, settings.*f.m_pMember); },
                   [&](Int32RealField r) { store.setValue(v.m_szName, CutOffToStored(settings.*r.m_pMember)); },
                   [&](CostField c) {
                     store.setValue(v.m_szName, QString::fromStdString(CFormat("%.17g", settings.*c.m_pMember)));
                   },
                   [&](TextField t) { store.setValue(v.m_szName, TextValue(settings.*t.m_pMember)); },
                   [&](LongTextField t) { store.setValue(v.m_szName, TextValue(settings.*t.m_pMember)); },
                   [&](LevelField l) { store.setValue(v.m_szName, settings.*l.m_pMember); },
                   [&](RouteCountField c) { store.setValue(v.m_szName, settings.*c.m_pMember); },
                   [&](AvoidListField a) { store.setValue(v.m_szName, TextValue(EncodeAvoidList(settings.*a.m_pMember))); },
               },
               v.m_conversion);
  }
}

}  // namespace

StoredSettings ReadSettings(const StoredSettings& initial) {
  StoredSettings settings = initial;
  if (!StoreIsReadable()) return settings;
  const QSettings store(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
  if (store.status() != QSettings::NoError) return settings;
  LoadValues(store, settings);
  return settings;
}

bool WriteSettings(const StoredSettings& settings, std::string* message) {
  // The whole store is replaced: a damaged file or values of old versions
  // do not stay.
  const std::optional<std::string> reason =
      WriteStoreFile([&settings](QSettings& store) { SaveValues(store, settings); }, false);
  if (!reason) return true;
  const std::string path = StoreFilePath().toStdString();
  std::fprintf(stderr, "wayfind: the settings were not saved to %s: %s\n", path.c_str(), reason->c_str());
  if (message != nullptr) *message = "The settings were not saved to " + path + ": " + *reason + ".";
  return false;
}

SearchOptions StoredSettings::SearchOptionsOf() const {
  SearchOptions options;
  options.m_bUseTowns = m_bUseTowns != 0;
  options.m_bQuickSearch = m_bQuickSearch != 0;
  options.m_bUseTiedLifestone = m_bUseTiedLifestone != 0;
  options.m_bUseTiedPortal = m_bUseTiedPortal != 0;
  options.m_dfCutOff = m_dfCutOff;
  options.m_bJumpChoices = m_bJumpChoices != 0;
  options.m_nMaxRoutes = static_cast<std::uint64_t>(std::max(m_nMaxRoutes, 0));
  return options;
}

TravelRules StoredSettings::TravelRulesOf() const {
  TravelRules rules;
  rules.m_nMyLevel = m_nMyLevel;
  rules.m_bSkipOtherRestrictions = m_bSkipOtherRestrictions != 0;
  rules.m_avoidPortals = m_avoidPortals;
  rules.m_dfJumpCost = m_dfJumpCost;
  rules.m_dfRecallCost = m_dfRecallCost;
  return rules;
}

ShowFilter StoredSettings::Filter() const {
  ShowFilter filter;
  filter.m_bShowTowns = m_bShowTowns != 0;
  filter.m_bShowPortals = m_bShowPortals != 0;
  filter.m_bShowLifestones = m_bShowLifestones != 0;
  filter.m_bShowRest = m_bShowRest != 0;
  filter.m_bShowPortalExits = m_bShowPortalExits != 0;
  return filter;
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
