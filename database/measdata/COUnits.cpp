/*
 * Gives each unit kind its display text and its conversions, and fills unit combo boxes by
 * channel. Texts come from per-family tables indexed by kind. Temperature, pressure, concentration
 * and water vapour convert through a common unit (°C, hPa, mg/m³ or ppm, mg/m³), while length and
 * signal convert pair by pair. Concentration and water vapour build a Conversion once from the
 * air's temperature and pressure, then apply it to each value. The water-vapour one holds two
 * concentration Conversions for its legs into and out of mg/m³.
 */
#include "COUnits.h"

#include <cmath>

#include "ProgramProfile.h"
#include "core/Controls.h"

namespace {

const char* const kConcTexts[] = {"g/m³", "mg/m³", "µg/m³", "vol%", "ppm", "ppb"};
const char* const kTempTexts[] = {"K", "°C", "°F"};
const char* const kPresTexts[] = {"mBar", "mmHg", "kPa", "hPa"};
const char* const kLengTexts[] = {"m", "ft"};
const char* const kSignalTexts[] = {"mV", "µV"};
const char kNoText[] = "n/a";

template <size_t N>
std::string TextOf(const char* const (&texts)[N], int32_t kind) {
  // A kind outside the table, e.g. 3 for a temperature, reads as "n/a".
  return kind >= 0 && static_cast<size_t>(kind) < N ? texts[kind] : kNoText;
}

constexpr double kGasConstant = 8314.3;
constexpr double kZeroCelsius = 273.15;
constexpr double kWaterMW = 18.02;
constexpr double kSaturation = 610.78;  // Pa over water at 0 °C

bool IsVolumeKind(int32_t k) { return k >= COConcUnit::volpercent && k <= COConcUnit::ppb; }

// Magnus constants: over water at and above 0 °C, over ice below.
struct Magnus {
  double a, b;
};
constexpr Magnus kWater{17.339, 238.39};
constexpr Magnus kIce{22.468, 272.67};

}  // namespace

// --- temperature ---

std::string COTempUnit::GetText() const { return TextOf(kTempTexts, m_unit); }

float COTempUnit::Convert(const COTempUnit& target, float value) const {
  const double v = value;
  double inCelsius;
  switch (m_unit) {
    case kelvin:
      inCelsius = v - kZeroCelsius;
      break;
    case celsius:
      inCelsius = v;
      break;
    case fahrenheit:
      inCelsius = (v - 32.0) * 5.0 / 9.0;
      break;
    default:
      return 0.0f;
  }
  // The same kind returns the input untouched, with no float round-off through °C; e.g. 20 °C to
  // °F gives 20 × 1.8 + 32 = 68.
  if (target.m_unit == m_unit) return value;
  switch (target.m_unit) {
    case kelvin:
      return static_cast<float>(inCelsius + kZeroCelsius);
    case celsius:
      return static_cast<float>(inCelsius);
    case fahrenheit:
      return static_cast<float>(inCelsius * 1.8 + 32.0);
    default:
      return 0.0f;
  }
}

// --- pressure ---

std::string COPresUnit::GetText() const { return TextOf(kPresTexts, m_unit); }

float COPresUnit::Convert(const COPresUnit& target, float value) const {
  // hPa is the hub: mmHg -> kPa -> hPa/mBar -> mmHg with the monitor's constants.
  double inHpa;
  switch (m_unit) {
    case mbar:
    case hpa:
      inHpa = value;
      break;
    case mmhg:
      // E.g. 760 mmHg × 1.3332 = 1013.2 hPa, and the way back multiplies by about 0.75 to give 760
      // again.
      inHpa = value * 0.13332 * 10.0;
      break;
    case kpa:
      inHpa = value * 10.0;
      break;
    default:
      return 0.0f;
  }
  switch (target.m_unit) {
    case mbar:
    case hpa:
      return static_cast<float>(inHpa);
    case mmhg:
      return static_cast<float>(inHpa * 0.7500750075007501);
    case kpa:
      return static_cast<float>(inHpa * 0.1);
    default:
      return 0.0f;
  }
}

// --- length ---

std::string COLengUnit::GetText() const { return TextOf(kLengTexts, m_unit); }

float COLengUnit::Convert(const COLengUnit& target, float value) const {
  if (target.m_unit == m_unit) return value;
  // 10 ft gives 3.048 m; any other pair of differing kinds gives 0.
  if (m_unit == foot && target.m_unit == metre) return static_cast<float>(value * 0.3048);
  if (m_unit == metre && target.m_unit == foot) return static_cast<float>(value / 0.3048);
  return 0.0f;
}

// --- detector signal ---

std::string COSignalUnit::GetText() const { return TextOf(kSignalTexts, m_unit); }

float COSignalUnit::Convert(const COSignalUnit& target, float value) const {
  if (target.m_unit == m_unit) return value;
  // mV to µV multiplies by 1000 and µV to mV by 0.001; an unknown source kind passes the value
  // unchanged.
  if (m_unit == millivolt) return static_cast<float>(value * 1000.0);
  if (m_unit == microvolt) return static_cast<float>(value * 0.001);
  return value;
}

// --- gas concentration ---

std::string COConcUnit::GetText() const { return TextOf(kConcTexts, m_unit); }

float COConcUnit::Convert(const COConcUnit& target, float value, float mw, float temperature,
                          float pressure) const {
  return Conversion(*this, target, mw, temperature, pressure)(value);
}

COConcUnit::Conversion::Conversion(const COConcUnit& from, const COConcUnit& to, float mw, float temperature,
                                   float pressure)
    : m_to(to.m_unit) {
  // Mass units meet in mg/m³, volume units in ppm; the gas law joins the two.
  switch (from.m_unit) {
    case g_m3:
      m_from = 1000.0;
      break;
    case ug_m3:
    case ppb:
      m_from = 0.001;
      break;
    case volpercent:
      m_from = 10000.0;
      break;
    default:  // mg/m³, ppm, and any other kind taken as mg/m³
      break;
  }
  const bool fromVolume = IsVolumeKind(from.m_unit);
  const bool toVolume = IsVolumeKind(to.m_unit);
  // Molar volume R·T in the units these constants use; m_mass is the mg/m³ that one ppm weighs.
  // E.g. mw 28 at 20 °C and 101.3 kPa gives 28 × 101.3 × 1000 / 2 437 337 ≈ 1.164, so 1 ppm gives
  // 1.164 mg/m³.
  const double molarVolume = kGasConstant * (static_cast<double>(temperature) + kZeroCelsius);
  m_mass = static_cast<double>(mw) * pressure * 1000.0 / molarVolume;
  // Only a change between the volume and mass families applies m_mass; 2 vol% to ppm stays in one
  // family, giving 10000 × 2 = 20000 with m_gas 0.
  m_gas = fromVolume && !toVolume ? 1 : !fromVolume && toVolume ? -1 : 0;
}

float COConcUnit::Conversion::operator()(float value) const {
  double base = value;
  // base is now in mg/m³ or ppm, by the source family; the gas step moves it into the target
  // family before the target factor applies.
  base *= m_from;
  if (m_gas > 0) base *= m_mass;
  if (m_gas < 0) base /= m_mass;
  switch (m_to) {
    case g_m3:
      return static_cast<float>(base * 0.001);
    case mg_m3:
    case ppm:
      return static_cast<float>(base);
    case ug_m3:
      return static_cast<float>(base * 1000.0);
    case volpercent:
      return static_cast<float>(base / 10000.0);
    case ppb:
      return static_cast<float>(base * 1000.0);
    default:
      return 0.0f;
  }
}

// --- water vapour ---

std::string COHumiUnit::GetText(const COTempUnit& tempUnit) const {
  if (m_unit >= 0 && m_unit < COConcUnit::count) return COConcUnit(m_unit).GetText();
  if (m_unit == dewPoint) return "Tdew " + tempUnit.GetText();
  if (m_unit == kpa) return "KPa";
  if (m_unit == pa) return "Pa";
  return kNoText;
}

float COHumiUnit::Convert(const COHumiUnit& target, const COTempUnit& tempUnit, float value,
                          float temperature, float pressure) const {
  return Conversion(*this, target, tempUnit, temperature, pressure)(value);
}

namespace {

// Half up by truncation: 20.4 gives 20 and 20.6 gives 21.
float RoundedTemperature(float temperature) { return std::trunc(temperature + 0.5f); }

}  // namespace

COHumiUnit::Conversion::Conversion(const COHumiUnit& from, const COHumiUnit& to, const COTempUnit& tempUnit,
                                   float temperature, float pressure)
    : m_from(from.m_unit),
      m_to(to.m_unit),
      m_tempUnit(tempUnit),
      m_rounded(RoundedTemperature(temperature)),
      m_t(m_rounded + kZeroCelsius),
      m_toMg(COConcUnit(from.m_unit >= 0 && from.m_unit < COConcUnit::count ? from.m_unit : COConcUnit::mg_m3),
             COConcUnit(COConcUnit::mg_m3), static_cast<float>(kWaterMW), m_rounded, pressure),
      m_fromMg(COConcUnit(COConcUnit::mg_m3),
               COConcUnit(to.m_unit >= 0 && to.m_unit < COConcUnit::count ? to.m_unit : COConcUnit::mg_m3),
               static_cast<float>(kWaterMW), m_rounded, pressure) {}

float COHumiUnit::Conversion::operator()(float value) const {
  const double t = m_t;
  double mg;
  switch (m_from) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      mg = m_toMg(value);
      break;
    case dewPoint: {
      // Magnus saturation pressure at the dew point, then the ideal gas law gives mg/m³; at 0 the
      // exponent is 0, so the pressure is 610.78 Pa.
      const Magnus m = value >= 0.0f ? kWater : kIce;
      const double td = value;
      mg = kSaturation * std::exp(m.a * td / (m.b + td)) * kWaterMW * 1e6 / (kGasConstant * t);
      break;
    }
    case kpa:
      // Partial pressure to mg/m³ by the gas law: 1 kPa at 20 °C gives 18.02e9 / (8314.3 × 293.15)
      // ≈ 7393 mg/m³; Pa uses 1e6 for the same result per 1000 Pa.
      mg = value * kWaterMW * 1e9 / (kGasConstant * t);
      break;
    case pa:
      mg = value * kWaterMW * 1e6 / (kGasConstant * t);
      break;
    default:
      mg = value;
      break;
  }
  // Mass targets 0 to 2 scale mg/m³ directly; volume targets 3 to 5 take the gas-law leg back.
  switch (m_to) {
    case 0:
      return static_cast<float>(mg * 0.001);
    case 1:
      return static_cast<float>(mg);
    case 2:
      return static_cast<float>(mg * 1000.0);
    case 3:
    case 4:
    case 5:
      return m_fromMg(static_cast<float>(mg));
    case dewPoint: {
      // A non-positive amount has no logarithm and gives -159 °C.
      double td = -159.0;
      if (mg > 0.0) {
        const double x = std::log(mg * kGasConstant * t / (kSaturation * kWaterMW * 1e6));
        // x is the log of the vapour pressure over 610.78 Pa; x strictly between 0 and 22.468
        // takes the water constants, any other x the ice ones, and the Magnus formula is solved
        // for the temperature.
        const Magnus m = x > 0.0 && x < kIce.a ? kWater : kIce;
        td = m.b * x / (m.a - x);
      }
      // The result is in °C and is handed back in the unit asked for.
      return COTempUnit(COTempUnit::celsius).Convert(m_tempUnit, static_cast<float>(td));
    }
    case kpa:
      return static_cast<float>(mg * kGasConstant * t / (kWaterMW * 1e9));
    case pa:
      return static_cast<float>(mg * kGasConstant * t / (kWaterMW * 1e6));
    default:
      return static_cast<float>(mg);
  }
}

// --- combo boxes and channel texts ---

namespace {
template <class Unit>
void AddUnitTexts(platform::IComboBox& combo, int count) {
  // Adds kinds 0 to count - 1 in order, so a selection index is the unit kind.
  for (int k = 0; k < count; ++k) combo.AddString(Unit(k).GetText());
}
}  // namespace

void FillTempUnitCombo(platform::IComboBox& combo) {
  combo.ResetContent();
  AddUnitTexts<COTempUnit>(combo, COTempUnit::count);
}

void FillPresUnitCombo(platform::IComboBox& combo) {
  combo.ResetContent();
  AddUnitTexts<COPresUnit>(combo, COPresUnit::count);
}

void FillUnitCombo(const ProgramProfile& program, int channel, platform::IComboBox& combo, const COTempUnit& tempUnit) {
  combo.ResetContent();
  // Signal programs show mV/µV on the gas and water channels but keep the temperature and pressure
  // units.
  if (program.signalChannels) {
    if (channel >= 0 && channel <= 5) AddUnitTexts<COSignalUnit>(combo, COSignalUnit::count);
    if (channel == 6) AddUnitTexts<COTempUnit>(combo, COTempUnit::count);
    if (channel == 7) AddUnitTexts<COPresUnit>(combo, COPresUnit::count);
    return;
  }
  // Gas programs offer nothing for channel 6 or a channel outside 0 to 7, leaving the combo empty.
  if (channel >= 0 && channel <= 4) AddUnitTexts<COConcUnit>(combo, COConcUnit::count);
  if (channel == 5) {
    for (int k = 0; k < COHumiUnit::count; ++k) combo.AddString(COHumiUnit(k).GetText(tempUnit));
  }
  if (channel == 7) {
    AddUnitTexts<COPresUnit>(combo, COPresUnit::count);
    combo.SetCurSel(COPresUnit::mmhg);
  }
}

std::string GetChannelUnitText(const ProgramProfile& program, int channel, const COConcUnit& conc,
                               const COHumiUnit& humi, const COTempUnit& temp, const COPresUnit& pres,
                               const COSignalUnit& signal) {
  if (program.signalChannels) {
    if (channel >= 0 && channel <= 5) return signal.GetText();
    if (channel == 6) return temp.GetText();
    if (channel == 7) return pres.GetText();
    return std::string();
  }
  if (channel >= 0 && channel <= 4) return conc.GetText();
  if (channel == 5) return humi.GetText(temp);
  if (channel == 7) return pres.GetText();
  return std::string();
}
