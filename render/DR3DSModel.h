// DR3DSModel.h — 3DS models as mesh groups: the chunk walker's bytes become one mesh
// per named object with the materials applied, and an archive entry becomes a model.
// Needs the chunk walker and the archive from data/; a current OpenGL context.
#pragma once

class DR3DSReader;
class DRZipFile;
class GLObjects;

// The model: one mesh per named object, in file order, materials applied; null when
// the bytes do not start with a main chunk. bumped makes bump-mapped meshes.
GLObjects* ReadModel(DR3DSReader& reader, bool bumped);

// A 3DS model read from the archive's named entry with the reader's flags (the low
// byte asks for bump-mapped meshes); null when the entry is missing. Texture maps are
// loaded through the same archive.
GLObjects* LoadModel(DRZipFile& archive, const char* name, int flags);
