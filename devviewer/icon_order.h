// The tree's image list: which icon resource sits at which index. The views
// refer to images by index, so the order is fixed.
#pragma once

#include <array>

namespace quorra {

inline constexpr std::array<int, 18> kTreeIcons = {101, 125, 129, 128, 111, 112, 113, 121, 115,
                                                   123, 116, 117, 118, 119, 120, 132, 131, 130};

namespace img {
inline constexpr int kProgram = 0;
inline constexpr int kResourceGroup = 1;
inline constexpr int kBuiltIn = 2;
inline constexpr int kPcmcia = 3;
inline constexpr int kOtherDevice = 4;
inline constexpr int kInputPanel = 5;
inline constexpr int kSerialPort = 6;
inline constexpr int kModem = 7;
inline constexpr int kInfrared = 8;
inline constexpr int kAudioGroup = 9;
inline constexpr int kWaveAudio = 10;
inline constexpr int kAudioCodec = 11;
inline constexpr int kWaveApiManager = 12;
inline constexpr int kDisk = 13;
inline constexpr int kNetworkAdapter = 14;
}  // namespace img

// Icons of the properties dialog outside the tree list.
inline constexpr int kDefaultDeviceIcon = 111;
inline constexpr int kDriverFileIcon = 124;
inline constexpr int kResourceIcon = 125;

}  // namespace quorra
