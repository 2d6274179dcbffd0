// The guarded pointer of the framework's controls on Qt: a QPointer, which Qt clears when the object goes.
#include "vcl/Native.h"

#include <QObject>
#include <QPointer>

namespace vcl::native {

struct TrackedObject::Guard {
    QPointer<QObject> object;
};

TrackedObject::TrackedObject() : m_guard(std::make_unique<Guard>()) {}

TrackedObject::~TrackedObject() = default;

void TrackedObject::set(Object* object) { m_guard->object = object; }

Object* TrackedObject::get() const { return m_guard->object; }

}  // namespace vcl::native
