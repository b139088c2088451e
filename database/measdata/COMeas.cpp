/*
 * Holds one sample's channel values, time, number, temperature unit and events; channels are read
 * and written with range checks and judged by the static validity rules.
 */
#include "COMeas.h"

#include "core/Text.h"

COMeas::COMeas() {
  for (MeasValue& v : m_values) v = 0.0f;
}

std::string COMeas::GetTimeText() const { return m_time.Format("%y-%m-%d %X"); }

std::string COMeas::GetMeasNoText() const { return platform::Format("%d", m_measNo); }

void COMeas::SetValue(int channel, float value) {
  if (channel >= 0 && channel < channelCount) m_values[channel] = value;
}

MeasValue COMeas::GetValue(int channel) const {
  return channel >= 0 && channel < channelCount ? m_values[channel] : MeasValue();
}

bool COMeas::IsValueValid(int channel) const { return IsStoredValueValid(channel, GetValue(channel), m_tempUnit); }

bool COMeas::IsTemperatureValid(float value, const COTempUnit& tempUnit) {
  // Measured only above absolute zero: -300 °C gives a negative kelvin value.
  return tempUnit.Convert(COTempUnit(COTempUnit::kelvin), value) > 0.0f;
}

bool COMeas::HasEvent(int type) const {
  for (const COEvent& e : m_events) {
    if (e.GetType() == type) return true;
  }
  return false;
}
