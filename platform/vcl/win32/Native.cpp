// The guarded pointer of the framework's controls in the native backend: controls own their stand-in
// widgets outright (nothing else frees them), so a plain pointer is the guard.
#include "vcl/win32/NativeTypes.h"

namespace vcl::native {

struct TrackedObject::Guard {
    Object* object = nullptr;
};

TrackedObject::TrackedObject() : m_guard(std::make_unique<Guard>()) {}

TrackedObject::~TrackedObject() = default;

void TrackedObject::set(Object* object) { m_guard->object = object; }

Object* TrackedObject::get() const { return m_guard->object; }

}  // namespace vcl::native
