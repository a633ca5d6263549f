// One JVM per test process (a process can create only one), started on first use
// with the compiled Java doubles on its class path.
#pragma once
#include <jni.h>

namespace vdx_test {
JavaVM* TestJavaVM();
}
