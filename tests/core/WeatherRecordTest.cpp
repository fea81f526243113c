// The weather record as the plugin is built (no SDK 4.2 declarations): the first, shorter
// version, which the simulator fills only as far as its structSize says.
#include "HostFixture.h"

#include "XPLMUtilities.h"
#include "XPLMWeather.h"

#include <cstring>

namespace file_WeatherRecordTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

static_assert(sizeof(XPLMWeatherInfo_t) == 424, "without XPLM420 the record ends at the cloud layers");

class WeatherRecordTest : public HostTest {};

TEST_F(WeatherRecordTest, TheFirstVersionIsFilledAndNothingBeyondIt) {
    startHost(testsupport::makeTempDir("wx"), 12);
    auto get = reinterpret_cast<XPLMGetWeatherAtLocation_f>(XPLMFindSymbol("XPLMGetWeatherAtLocation"));
    ASSERT_NE(get, nullptr);
    unsigned char buffer[sizeof(XPLMWeatherInfo_t) + 64];
    std::memset(buffer, 0xAB, sizeof buffer);
    XPLMWeatherInfo_t* info = reinterpret_cast<XPLMWeatherInfo_t*>(buffer);
    info->structSize = sizeof(XPLMWeatherInfo_t);
    get(47.4, -122.3, 0.0, info);
    EXPECT_EQ(info->structSize, 424);
    EXPECT_FLOAT_EQ(info->pressure_sl, 101325.0f);
    for (size_t i = sizeof(XPLMWeatherInfo_t); i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xAB) << i;

    startHost(testsupport::makeTempDir("wx11"), 11);
    EXPECT_EQ(XPLMFindSymbol("XPLMGetWeatherAtLocation"), nullptr) << "X-Plane 11 has no weather calls";
}

}  // namespace

}  // namespace file_WeatherRecordTest
