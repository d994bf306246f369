// Held.h — one counted reference to a shared resource (a Reference): made from a
// pointer or copied, it takes a reference; assigned over or destroyed, it gives its
// own back, so the last holder to go destroys the resource. Empty when made from
// null. Needs render/Reference.h where a holder is made, copied or destroyed.
#pragma once

#include <utility>

template <class T> class Held {
  public:
    Held() = default;
    // Explicit, so that handing over a pointer that already carries a reference of
    // its own (as AddRef returns it) does not compile into a second one.
    explicit Held(T* resource) : resource(resource) {
        if (resource) resource->AddRef();
    }
    Held(const Held& other) : Held(other.resource) {}
    Held(Held&& other) noexcept : resource(std::exchange(other.resource, nullptr)) {}
    Held& operator=(Held other) noexcept {
        std::swap(resource, other.resource);
        return *this;
    }
    ~Held() {
        if (resource) resource->Release();
    }

    T* get() const { return resource; }
    // Gives the reference to an owner that releases it itself (a list owning its
    // entries); the holder is empty afterwards.
    T* HandOver() { return std::exchange(resource, nullptr); }
    operator T*() const { return resource; }
    T* operator->() const { return resource; }

  private:
    T* resource = nullptr;
};
