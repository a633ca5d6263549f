// Readable C++ type names for messages and object names.
#pragma once
#include <string>
#include <typeinfo>

namespace VDX {

// The demangled full name, e.g. "VDX::ResManager".
std::string DemangledTypeName(const std::type_info& type);
// The class name without namespaces or enclosing classes, e.g. "ResManager".
std::string ShortTypeName(const std::type_info& type);

template <class T> std::string TypeFullName() { return DemangledTypeName(typeid(T)); }
template <class T> std::string TypeShortName() { return ShortTypeName(typeid(T)); }

}  // namespace VDX
