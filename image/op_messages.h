// Console messages that an image operation and its SIMD kernels report alike.
#pragma once

inline constexpr char kBlendNoImage[] = "-BLD: 画像データが読み込まれてません\n";
inline constexpr char kBlendBadPlace[] = "-BLD: 座標の指定が不正です\n";
inline constexpr char kBlendNoMemory[] = "-BLD: メモリを確保出来ませんでした\n";
inline constexpr char kResizeNoMemory[] = "-RES: メモリを確保出来ませんでした\n";
inline constexpr char kRotNoImage[] = "-ROT: 画像データを読み込めませんでした\n";
inline constexpr char kRotNoMemory[] = "-ROT: メモリを確保出来ませんでした\n";
