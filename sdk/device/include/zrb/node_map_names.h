// The node-map names the device layer knows by heart.
#pragma once

namespace Zrb::NodeMapNames {

inline constexpr const wchar_t* Device = L"Device";
inline constexpr const wchar_t* TLFactory = L"TLFactory";
inline constexpr const wchar_t* TLSystem = L"TLSystem";
inline constexpr const wchar_t* TLInterface = L"TLInterface";
inline constexpr const wchar_t* TLDevice = L"TLDevice";
inline constexpr const wchar_t* TLDatastream = L"TLDatastream";
inline constexpr const wchar_t* VinDevice = L"VinDevice";
inline constexpr const wchar_t* VinBuffer = L"VinBuffer";

}  // namespace Zrb::NodeMapNames
