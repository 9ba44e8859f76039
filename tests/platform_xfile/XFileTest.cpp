/*
 * Checks reading and writing of X files in their text and binary forms. Most tests feed a short
 * text through ReadString into a Document, then look objects up by type and walk their values with
 * a ValueCursor, whose position moves with each read. The round-trip tests pass a Document to
 * Write and read the bytes into a fresh one, so a fault on either side shows up as a difference.
 * The refusal tests expect a false result and, where they ask for one, an error text. kMeshText is
 * the common sample, so the counts and values expected in several tests depend on its exact
 * contents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/xfile/XFile.h"

using namespace plat::xfile;

namespace {

// Passes the length along, so the reader gets the exact size and need not look for a terminator.
bool ReadString(const std::string& text, Document& doc, std::string* error = nullptr) {
  return Read(text.data(), text.size(), doc, error);
}

// A quad and a triangle, written the way exporters do: templates declared,
// comments, loose separators, a named material used by reference.
const char kMeshText[] = R"(xof 0302txt 0032
template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
# a comment
Material Red {
  1.0; 0.0; 0.0; 1.0;;   // face colour
  8.0;
  0.5; 0.5; 0.5;;
  0.0; 0.0; 0.0;;
  TextureFilename { "red.tga"; }
}
Frame Root {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh Box {
    5;
    0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;,
    -2.5;1e-3;+4;;
    2;
    4;0,1,2,3;,
    3;0,3,4;;
    MeshMaterialList { 1; 2; 0, 0;; { Red } }
  }
}
)";

}  // namespace

// The loop only proves that each name is present; the checks after it look at the layout of a few
// templates, because the reader depends on member types, array sizes and minimum value counts.
TEST(XFileTemplates, StandardSetDeclaresWhatModelsUse) {
  const TemplateSet& std = TemplateSet::Standard();
  for (const char* name : {"Header",
                           "Vector",
                           "Coords2d",
                           "Matrix4x4",
                           "ColorRGBA",
                           "ColorRGB",
                           "IndexedColor",
                           "Boolean",
                           "Boolean2d",
                           "MaterialWrap",
                           "TextureFilename",
                           "Material",
                           "MeshFace",
                           "MeshFaceWraps",
                           "MeshTextureCoords",
                           "MeshMaterialList",
                           "MeshNormals",
                           "MeshVertexColors",
                           "Mesh",
                           "FrameTransformMatrix",
                           "Frame",
                           "FloatKeys",
                           "TimedFloatKeys",
                           "AnimationKey",
                           "AnimationOptions",
                           "Animation",
                           "AnimationSet",
                           "InlineData",
                           "Url",
                           "ProgressiveMesh",
                           "Guid",
                           "StringProperty",
                           "PropertyBag",
                           "ExternalVisual",
                           "RightHanded",
                           "XSkinMeshHeader",
                           "SkinWeights",
                           "VertexDuplicationIndices"})
    EXPECT_NE(std.Find(name), nullptr) << name;
  const Template* mesh = std.Find("Mesh");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->guid.ToString(), "3D82AB44-62DA-11CF-AB39-0020AF71E433");
  EXPECT_EQ(mesh->restriction, Restriction::kOpen);
  ASSERT_EQ(mesh->members.size(), 4u);
  // Compares pointers: a member's type has to be the very Template that Find returns, not an equal
  // copy.
  EXPECT_EQ(mesh->members[1].type, std.Find("Vector"));
  // The length of the vertex array is the value of member 0, the count that stands before it.
  EXPECT_EQ(mesh->members[1].dims[0].memberIndex, 0);
  const Template* skin = std.Find("SkinWeights");
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->members.size(), 5u);
  // The two arrays sized by the count add nothing to the minimum, since the count may be 0. That
  // leaves 18 values although the template has 5 members.
  EXPECT_EQ(skin->minValues, 1u + 1u + 16u);  // name, count, offset matrix
  // A colour with alpha, the power and two plain colours: 4 + 1 + 3 + 3 = 11.
  EXPECT_EQ(std.Find("Material")->minValues, 11u);
}

// A comment ends at the line's end however the file ends its lines.
TEST(XFileRead, CommentsEndAtEveryKindOfLineEnd) {
  for (const char* end : {"\r\n", "\r"}) {
    std::string text;
    // Rewrites each newline of the sample as the ending under test. With a lone carriage return, a
    // reader that waits for a newline would take everything after the first comment as part of it,
    // and the Frame looked up below would be missing.
    for (const char* p = kMeshText; *p; ++p) text += *p == '\n' ? std::string(end) : std::string(1, *p);
    Document doc;
    std::string error;
    ASSERT_TRUE(ReadString(text, doc, &error)) << error;
    ASSERT_NE(doc.FirstTopOfType("Frame"), nullptr);
    EXPECT_NE(doc.FirstTopOfType("Frame")->FirstChildOfType("Mesh"), nullptr);
  }
}

TEST(XFileRead, TextMeshWithReferencesAndLooseSeparators) {
  Document doc;
  std::string error;
  ASSERT_TRUE(ReadString(kMeshText, doc, &error)) << error;
  EXPECT_FALSE(doc.binary);
  // The material and the frame. The template declaration is no object and does not count.
  ASSERT_EQ(doc.top.size(), 2u);
  const DataObject* frame = doc.FirstTopOfType("Frame");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->name, "Root");
  const DataObject* mesh = frame->FirstChildOfType("Mesh");
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->name, "Box");
  ValueCursor c(*mesh);
  ASSERT_EQ(c.Dword(), 5u);
  // Steps over the first four vertices, 4 * 3 floats, to reach the fifth, which is written with a
  // sign, an exponent and a leading plus.
  c.Skip(12);
  EXPECT_FLOAT_EQ(c.Float(), -2.5f);
  EXPECT_FLOAT_EQ(c.Float(), 0.001f);
  EXPECT_FLOAT_EQ(c.Float(), 4.0f);
  EXPECT_EQ(c.Dword(), 2u);
  EXPECT_EQ(c.Dword(), 4u);
  // Skips the four indices of the quad, so that the next value is the triangle's own count of 3.
  c.Skip(4);
  EXPECT_EQ(c.Dword(), 3u);
  EXPECT_EQ(c.Dword(), 0u);
  EXPECT_EQ(c.Dword(), 3u);
  EXPECT_EQ(c.Dword(), 4u);
  EXPECT_EQ(c.Left(), 0u);
  EXPECT_TRUE(c.Ok());
  // 5 vertices of 3 floats each make 15 values; nested structures are flattened into single
  // numbers.
  EXPECT_EQ(mesh->MemberValues("vertices").size(), 15u);
  // Each face is its count followed by its indices: (1 + 4) + (1 + 3) = 9.
  EXPECT_EQ(mesh->MemberValues("faces").size(), 9u);

  const DataObject* list = mesh->FirstChildOfType("MeshMaterialList");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->children.size(), 1u);
  // The child stands for { Red }. It is marked as a reference, and its object leads to the
  // material with the texture name, although that was declared outside the frame.
  EXPECT_TRUE(list->children[0].reference);
  ASSERT_NE(list->children[0].object, nullptr);
  EXPECT_EQ(list->children[0].object->name, "Red");
  const DataObject* tex = list->children[0].object->FirstChildOfType("TextureFilename");
  ASSERT_NE(tex, nullptr);
  ValueCursor t(*tex);
  EXPECT_EQ(t.String(), "red.tga");
}

TEST(XFileRead, EveryWrittenFormReadsBackTheSameValues) {
  Document src;
  ASSERT_TRUE(ReadString(kMeshText, src));
  // The dump serves as the common form for comparison, so two documents count as equal when their
  // dumps agree, whatever encoding they came from.
  const std::string original = Dump(src, 1000);
  // Runs all 2 * 2 * 2 = 8 combinations of encoding, float size and declared templates.
  for (bool binary : {false, true})
    for (bool doubles : {false, true})
      for (bool declare : {false, true}) {
        SCOPED_TRACE(std::string(binary ? "binary" : "text") + (doubles ? " 64" : " 32") +
                     (declare ? " declared" : ""));
        const auto bytes = Write(src, WriteOptions{binary, doubles, declare});
        Document back;
        std::string error;
        ASSERT_TRUE(Read(bytes.data(), bytes.size(), back, &error)) << error;
        EXPECT_EQ(back.binary, binary);
        EXPECT_EQ(back.doubles, doubles);
        // The dump names the form in its first line; everything after must agree.
        std::string d = Dump(back, 1000);
        d = d.substr(d.find('\n'));
        std::string o = original.substr(original.find('\n'));
        if (declare) {
          // Declared templates that the standard set knows are not listed.
          EXPECT_EQ(back.templates.Size(), 0u);
        }
        EXPECT_EQ(d, o);
      }
}

// The template mixes value types to show that each one is converted by its declared type and not
// by how the number is written. Both the text and the binary writer have to keep the results.
TEST(XFileRead, DoublesKeepTheirPrecisionAndFloatsRoundExactly) {
  const std::string text =
      "xof 0303txt 0064\n"
      "template Pair { <11111111-2222-3333-4444-555555555555> DOUBLE a; FLOAT b; SDWORD c; WORD d; CHAR e; }\n"
      "Pair { 0.1; 0.1; -5; 65535; -1; }\n";
  Document doc;
  std::string error;
  ASSERT_TRUE(ReadString(text, doc, &error)) << error;
  for (bool binary : {false, true}) {
    // Doubles are switched on, or member a would be narrowed to a float. The template is declared
    // in the output because the fresh Document below has not seen the one in the text.
    const auto bytes = Write(doc, WriteOptions{binary, true, true});
    Document back;
    ASSERT_TRUE(Read(bytes.data(), bytes.size(), back, &error)) << error;
    ASSERT_EQ(back.top.size(), 1u);
    ValueCursor c(*back.top[0]);
    EXPECT_EQ(c.Double(), 0.1);
    // The same 0.1 in a FLOAT member is rounded to float first and widened afterwards, so it
    // differs from the double read just before.
    EXPECT_EQ(c.Double(), double(0.1f));
    EXPECT_EQ(c.Int(), -5);
    // 65535 is the largest WORD and must not come back as -1, while the CHAR after it is signed
    // and must.
    EXPECT_EQ(c.Dword(), 65535u);
    EXPECT_EQ(c.Int(), -1);
    EXPECT_TRUE(c.Ok());
  }
}

// Gadget has no template. Skipping it has to go by tokens: the brace inside the string must not
// close the object, and the nested braces must be paired, or reading would resume in the wrong
// place and miss Frame f.
TEST(XFileRead, UnknownObjectsAreSkippedAndBadReferencesStayEmpty) {
  const std::string text =
      "xof 0302txt 0032\n"
      "Gadget thing { 1; 2; \"}\"; Inner { {x} } }\n"
      "Frame f { { Nobody } Frame g { } }\n";
  Document doc;
  std::string error;
  ASSERT_TRUE(ReadString(text, doc, &error)) << error;
  ASSERT_EQ(doc.top.size(), 1u);
  ASSERT_EQ(doc.top[0]->children.size(), 2u);
  EXPECT_TRUE(doc.top[0]->children[0].reference);
  // A reference to a name that does not exist still takes its place among the children, with a
  // null object. Code that walks children has to test for that.
  EXPECT_EQ(doc.top[0]->children[0].object, nullptr);
  EXPECT_EQ(doc.top[0]->children[1].object->name, "g");
}

// A failed read returns a neutral value and marks the cursor, and the mark stays. Callers can
// therefore read a run of values and ask Ok once at the end.
TEST(XFileRead, CursorChecksTypesAndEnd) {
  Document doc;
  ASSERT_TRUE(ReadString(kMeshText, doc));
  const DataObject* tex = doc.top[0]->FirstChildOfType("TextureFilename");
  ValueCursor c(*tex);
  EXPECT_EQ(c.Dword(), 0u);  // a string is no integer
  EXPECT_FALSE(c.Ok());
  EXPECT_EQ(c.String(), "");  // stays failed
  ValueCursor d(*doc.top[0]);
  // The first object is the material with its 11 values, so a skip of 100 runs past the end and
  // must fail the cursor.
  d.Skip(100);
  EXPECT_FALSE(d.Ok());
}

// Each text has one defect, named in the first column. Most put the common header in front, so the
// refusal comes from the body and not from the header.
TEST(XFileRead, BadFilesAreRefusedWithAReason) {
  const std::string header = "xof 0302txt 0032\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no header", "hello"},
      {"old version", "xof 0201txt 0032\nFrame {}"},
      {"compressed", "xof 0302tzip0032\x01\x02\x03"},
      {"bad float size", "xof 0302txt 0016\n"},
      {"unclosed object", header + "Frame a { Frame b {"},
      {"count beyond the data", header + "Mesh { 1000000; 1;2;3;; 0;; }"},
      {"missing values", header + "Vector { 1; 2; }"},
      {"string for a number", header + "Vector { 1; \"two\"; 3; }"},
      {"fraction for an integer", header + "Mesh { 1.5; }"},
      {"huge integer", header + "Mesh { 99999999999999999999999; }"},
      {"unknown member type", header + "template T { <11111111-2222-3333-4444-555555555555> Nope n; }"},
      {"size names no member", header + "template T { <11111111-2222-3333-4444-555555555555> array DWORD a[n]; }"},
      {"self nesting", header + "template T { <11111111-2222-3333-4444-555555555555> T t; }"},
      {"empty reference", header + "Frame { { } }"},
      {"stray token", header + "Frame { 12 }"},
      {"bad guid", header + "Frame { <zz> }"},
      {"stray brace at the top", header + "Frame { } }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc;
    std::string error;
    EXPECT_FALSE(ReadString(c.text, doc, &error));
    EXPECT_FALSE(error.empty());
    // Nothing may remain from a refused file. In the last case a complete Frame comes before the
    // stray brace, and it has to be gone too.
    EXPECT_TRUE(doc.top.empty());
  }
  // Objects nested past the limit.
  std::string deep = header;
  // One level more than the limit. The braces are balanced by the next loop, so the depth is the
  // only thing wrong with the text.
  for (int i = 0; i < kMaxObjectDepth + 1; ++i) deep += "Frame {";
  for (int i = 0; i < kMaxObjectDepth + 1; ++i) deep += "}";
  Document doc;
  EXPECT_FALSE(ReadString(deep, doc));
}

TEST(XFileRead, BinaryTokensAreCheckedAgainstTheData) {
  Document src;
  ASSERT_TRUE(ReadString(kMeshText, src));
  const auto good = Write(src, WriteOptions{true, false, false});
  // Every cut of the file is refused or reads fewer objects, never more.
  for (std::size_t n = 16; n < good.size(); n += 3) {
    Document doc;
    std::string error;
    if (Read(good.data(), n, doc, &error)) {
      EXPECT_LE(doc.top.size(), src.top.size());
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  // A list that claims more values than the file holds.
  std::vector<std::uint8_t> bad(good);
  // Tokens are 16-bit little-endian numbers, so token 7 is stored as the bytes 7, 0.
  const std::uint8_t list[] = {7, 0};  // float list token
  auto it = std::search(bad.begin(), bad.end(), list, list + 2);
  ASSERT_NE(it, bad.end());
  // The four bytes after the token hold the count, low byte first. They now say 0x7FFFFFFF, or
  // 2147483647 values, far more than the bytes that follow, and the reader has to refuse that.
  it[2] = 0xFF;
  it[3] = 0xFF;
  it[4] = 0xFF;
  it[5] = 0x7F;
  Document doc;
  std::string error;
  EXPECT_FALSE(Read(bad.data(), bad.size(), doc, &error));
}

// Builds a document by hand with names the text form cannot hold. Writing has to change a name in
// the same way at the object and at each reference to it, or the link would be lost on reading.
TEST(XFileWrite, NamesThatAreNoIdentifiersAreMadeSafeOnBothSides) {
  Document doc;
  DataObject* frame = doc.NewObject(doc.FindTemplate("Frame"));
  frame->name = "Bip01 L Hand";
  frame->memberStart = {0};
  DataObject* other = doc.NewObject(doc.FindTemplate("Frame"));
  other->name = "1st";
  other->memberStart = {0};
  // Refers to the first frame by name alone, with a null object, as an unresolved reference does
  // after reading.
  other->children.push_back(Child{nullptr, true, "Bip01 L Hand", {}});
  doc.top = {frame, other};
  const auto bytes = Write(doc, WriteOptions{});
  Document back;
  std::string error;
  ASSERT_TRUE(Read(bytes.data(), bytes.size(), back, &error)) << error;
  ASSERT_EQ(back.top.size(), 2u);
  // Spaces become underscores, and a name that starts with a digit gets one in front.
  EXPECT_EQ(back.top[0]->name, "Bip01_L_Hand");
  EXPECT_EQ(back.top[1]->name, "_1st");
  // Pointer equality shows that the reference was resolved to the renamed frame itself.
  EXPECT_EQ(back.top[1]->children[0].object, back.top[0]);
  EXPECT_TRUE(IsValidName("Bip01-L.Hand"));
  // A hyphen is allowed inside a name, as the line above shows, but not as its first character.
  EXPECT_FALSE(IsValidName("-a"));
}

TEST(XFileGuid, TextFormsAndMismatches) {
  Guid g;
  // Parsing takes angle brackets and lower-case digits; ToString gives upper case without
  // brackets.
  ASSERT_TRUE(Guid::Parse("<3d82ab44-62da-11cf-ab39-0020af71e433>", g));
  EXPECT_EQ(g.data1, 0x3D82AB44u);
  EXPECT_EQ(g.data4[7], 0x33);
  EXPECT_EQ(g.ToString(), "3D82AB44-62DA-11CF-AB39-0020AF71E433");
  // In order: empty, one digit short, an underscore in place of a hyphen, and a last character
  // that is no hex digit.
  for (const char* bad : {"", "3d82ab44-62da-11cf-ab39-0020af71e43", "3d82ab44_62da-11cf-ab39-0020af71e433",
                          "3d82ab44-62da-11cf-ab39-0020af71e43g"})
    EXPECT_FALSE(Guid::Parse(bad, g)) << bad;
}
