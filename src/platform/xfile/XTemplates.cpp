// The standard templates: retained-mode meshes, materials, frames and
// animation, and the skinning templates, written from their documented field
// lists and identifiers. Parsed once into the standard set.
#include <mutex>
#include <string>

#include "platform/xfile/XFileInternal.h"

namespace plat::xfile {
namespace {

constexpr const char kStandardTemplates[] = R"(xof 0303txt 0032
// Basic records.
template Header { <3D82AB43-62DA-11CF-AB39-0020AF71E433>
  WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11CF-AB39-0020AF71E433>
  FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11CF-8F52-0040333594A3>
  FLOAT u; FLOAT v; }
template Matrix4x4 { <F6F23F45-7686-11CF-8F52-0040333594A3>
  array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11CF-8F52-0040333594A3>
  FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11CF-8F52-0040333594A3>
  FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11CF-8F52-0040333594A3>
  DWORD index; ColorRGBA indexColor; }
template Boolean { <4885AE61-78E8-11CF-8F52-0040333594A3>
  WORD truefalse; }
template Boolean2d { <4885AE63-78E8-11CF-8F52-0040333594A3>
  Boolean u; Boolean v; }
template MaterialWrap { <4885AE60-78E8-11CF-8F52-0040333594A3>
  Boolean u; Boolean v; }
template TextureFilename { <A42790E1-7810-11CF-8F52-0040333594A3>
  STRING filename; }
template Material { <3D82AB4D-62DA-11CF-AB39-0020AF71E433>
  ColorRGBA faceColor; FLOAT power; ColorRGB specularColor; ColorRGB emissiveColor; [...] }

// Meshes.
template MeshFace { <3D82AB5F-62DA-11CF-AB39-0020AF71E433>
  DWORD nFaceVertexIndices; array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { <4885AE62-78E8-11CF-8F52-0040333594A3>
  DWORD nFaceWrapValues; array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { <F6F23F40-7686-11CF-8F52-0040333594A3>
  DWORD nTextureCoords; array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11CF-8F52-0040333594A3>
  DWORD nMaterials; DWORD nFaceIndexes; array DWORD faceIndexes[nFaceIndexes]; [Material <3D82AB4D-62DA-11CF-AB39-0020AF71E433>] }
template MeshNormals { <F6F23F43-7686-11CF-8F52-0040333594A3>
  DWORD nNormals; array Vector normals[nNormals]; DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <1630B821-7842-11CF-8F52-0040333594A3>
  DWORD nVertexColors; array IndexedColor vertexColors[nVertexColors]; }
template Mesh { <3D82AB44-62DA-11CF-AB39-0020AF71E433>
  DWORD nVertices; array Vector vertices[nVertices]; DWORD nFaces; array MeshFace faces[nFaces]; [...] }

// Frames and animation.
template FrameTransformMatrix { <F6F23F41-7686-11CF-8F52-0040333594A3>
  Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11CF-AB39-0020AF71E433>
  [...] }
template FloatKeys { <10DD46A9-775B-11CF-8F52-0040333594A3>
  DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11CF-8F52-0040333594A3>
  DWORD time; FloatKeys tfkeys; }
template AnimationKey { <10DD46A8-775B-11CF-8F52-0040333594A3>
  DWORD keyType; DWORD nKeys; array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <E2BF56C0-840F-11CF-8F52-0040333594A3>
  DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11CF-AB39-0020AF71E433>
  [...] }
template AnimationSet { <3D82AB50-62DA-11CF-AB39-0020AF71E433>
  [Animation <3D82AB4F-62DA-11CF-AB39-0020AF71E433>] }

// Odds and ends of the retained-mode set.
template InlineData { <3A23EEA0-94B1-11D0-AB39-0020AF71E433>
  [...] }
template Url { <3A23EEA1-94B1-11D0-AB39-0020AF71E433>
  DWORD nUrls; array STRING urls[nUrls]; }
template ProgressiveMesh { <8A63C360-997D-11D0-941C-0080C80CFA7B>
  [Url <3A23EEA1-94B1-11D0-AB39-0020AF71E433>, InlineData <3A23EEA0-94B1-11D0-AB39-0020AF71E433>] }
template Guid { <A42790E0-7810-11CF-8F52-0040333594A3>
  DWORD data1; WORD data2; WORD data3; array UCHAR data4[8]; }
template StringProperty { <7F0F21E0-BFE1-11D1-82C0-00A0C9697271>
  STRING key; STRING value; }
template PropertyBag { <7F0F21E1-BFE1-11D1-82C0-00A0C9697271>
  [StringProperty <7F0F21E0-BFE1-11D1-82C0-00A0C9697271>] }
template ExternalVisual { <98116AA0-BDBA-11D1-82C0-00A0C9697271>
  Guid guidExternalVisual; [...] }
template RightHanded { <7F5D5EA0-D53A-11D1-82C0-00A0C9697271>
  DWORD bRightHanded; }

// Skinning.
template XSkinMeshHeader { <3CF169CE-FF7C-44AB-93C0-F78F62D172E2>
  WORD nMaxSkinWeightsPerVertex; WORD nMaxSkinWeightsPerFace; WORD nBones; }
template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3>
  DWORD nIndices; DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB>
  STRING transformNodeName; DWORD nWeights; array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights];
  Matrix4x4 matrixOffset; }
)";

}  // namespace

// The first call does the parsing and later calls return the finished set. A function-local static
// is initialised once even when several threads arrive together, so no lock is taken here and the
// other threads wait for the lambda. Nothing inside the lambda may call Standard() again, since
// re-entering the initialisation of a static is undefined behaviour.
const TemplateSet& TemplateSet::Standard() {
  // Held by pointer and never deleted, so template pointers taken from the set stay valid even
  // while other statics are destroyed at exit.
  static TemplateSet* set = [] {
    auto* s = new TemplateSet;
    Document doc;
    std::string error;
    // The length leaves out the terminating zero of the literal. With null as the known set, no
    // declaration is dropped as already known. A failure is logged and not passed on: the loop
    // below still adds whatever templates were read before the error.
    if (!ReadText(kStandardTemplates, sizeof kStandardTemplates - 1, doc, error, nullptr))
      LogX(5, "standard .x templates: %s", error.c_str());
    // Moved one by one: member types point into the set that owns them.
    for (std::size_t i = 0; i < doc.templates.Size(); ++i) {
      // The copy is needed because doc and its templates are destroyed when the lambda returns, so
      // a pointer into them would dangle.
      Template copy = doc.templates.At(i);
      // Going up from index 0 keeps the order of the text, so Vector is in the set before Mesh,
      // which has it as a member type. A refused template is logged and the loop goes on with the
      // next.
      if (!s->Add(std::move(copy), nullptr, &error)) LogX(5, "standard .x templates: %s", error.c_str());
    }
    return s;
  }();
  return *set;
}

}  // namespace plat::xfile
