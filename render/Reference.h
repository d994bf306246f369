// Reference.h — reference-counting base of shared resources (textures, materials,
// shapes, outline fonts). A new object has no holder; each holder calls AddRef, and
// the last Release destroys the object through Destroy. Held (render/Held.h) is the
// holder that code keeps. Needs nothing.
#pragma once

class Reference {
  public:
    Reference() = default;
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    // Releases what the object owns and deletes the object; called only by Release.
    virtual void Destroy() = 0;
    virtual Reference* AddRef() {
        ++refCount;
        return this;
    }
    void Release() {
        if (--refCount == 0) Destroy();
    }

    int refCount = 0;

  protected:
    virtual ~Reference() = default;
};
