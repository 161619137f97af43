// Main-chain classes and their weights (CMPCSR_COMMON).
// The libraries file sets the file name(s) below at start-up; the module's
// tables join it with their readers.
#pragma once

#include <string>

namespace CMPCSR_COMMON {

inline std::string MNCHF(256, ' ');  // main-chain classes (MNCH_LIB)
inline std::string MNCHF1(256, ' ');  // class weights 1 (MNCH1_LIB)
inline std::string MNCHF2(256, ' ');  // class weights 2 (MNCH2_LIB)
inline std::string MNCHF3(256, ' ');  // class weights 3 (MNCH3_LIB)
inline std::string MNCHF4(256, ' ');  // class weights 4 (MNCH4_LIB; nothing reads it)

}  // namespace CMPCSR_COMMON
