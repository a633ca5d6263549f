// Every operation of the seven managers as the scripts call it, with the static
// Java call the Android path must make (empty: none), the answer the Java double
// gives, and what the script then sees on Android and with the defaults
// (desktop, editor, iOS). `call` runs on `m`, the manager named by `manager`.
#pragma once
#include <vector>

namespace platform_test {

struct ManagerRow {
  const char* manager;  // field of VDX.SDKBridge.Instance
  const char* call;
  const char* java;     // "Class.method(args)" as the double records it
  const char* answer;   // scripted return value of that method
  const char* android;  // tostring() of the result on Android
  const char* fallback; // tostring() of the result with the defaults
};

const std::vector<ManagerRow>& ManagerRows();

}  // namespace platform_test
