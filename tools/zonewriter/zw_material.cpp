// Zone writer: images ("image"), technique sets ("techset") and materials
// ("material"), field by field from their stream layouts; asset links.
#include "tools/zonewriter/zw_local.h"

#include <string.h>

// Turns descriptions of images, technique sets and materials into zone records. A builder makes a
// record of fixed size, writes plain bytes and counts, then attaches names, child data and links;
// the ZW_Add functions pass the finished record to ZW_AddAsset. Technique parts go through
// zone->sharedTechRecords, so with sharing on, an equal vertex declaration, shader or literal
// refers to the record written first, even from another set. Broken limits are reported with
// ZW_Fail and building goes on, so a returned record is good only while ZW_Error(zone) is empty.
void ZW_Link(ZwRec rec, uint32_t offset, const ZwAssetLink &link)
{
    // A link without a target leaves the field as it was, so a record filled from plain bytes must
    // have its link fields zeroed first, as ZW_BuildMaterial and ZW_BuildXModel do.
    if (!link.asset.node)
        return;
    if (link.kind == ZW_LINK_ALIAS_REF)
        ZW_AliasRef(rec, offset, link.asset);
    else
        ZW_AssetRef(rec, offset, link.asset, link.kind == ZW_LINK_FOLLOWS_ALIAS);
}

// Image (36): 32 name (rule 3), then 4 the load definition: 16 bytes (data
// size at 12) and the data right after, walked through block 0 like an asset
// but not added.
ZwRec ZW_BuildImage(ZwZone *zone, const ZwImageDesc &desc, ZwRec *loadDefOut)
{
    ZwRec rec = ZW_Asset(zone, 36);
    // The plain bytes cover the whole record, so they go in first; the two pointer words are then
    // cleared, so that stale values from the description cannot pass for pointers.
    ZW_SetBytes(rec, 0, desc.plain, 36);
    ZW_SetU32(rec, 4, 0);
    ZW_SetU32(rec, 32, 0);
    ZW_String(rec, 32, desc.name);
    // Cleared up front, so a caller sees a null node unless a load definition is written below; an
    // aliased one is not reported here.
    if (loadDefOut)
        *loadDefOut = ZwRec{nullptr, 0};
    // The alias wins: when it is set, hasLoadDef and the data in the description are ignored.
    if (desc.loadDefAliasOf.node)
    {
        ZW_AliasRef(rec, 4, desc.loadDefAliasOf);
    }
    else if (desc.hasLoadDef)
    {
        uint32_t size = static_cast<uint32_t>(desc.data.size());
        ZwRec def = ZW_Record(zone, 16 + size);
        // The head gives just the first 12 bytes; the fourth word is taken from the real data
        // size. With 1024 bytes of data the record is 1040 bytes long and holds 1024 at 12.
        ZW_SetBytes(def, 0, desc.loadDefHead, 12);
        ZW_SetU32(def, 12, size);
        if (size)
            ZW_SetBytes(def, 16, desc.data.data(), size);
        ZW_AssetRef(rec, 4, def, desc.loadDefAliasSlot);
        if (loadDefOut)
            *loadDefOut = def;
    }
    return rec;
}

void ZW_AddImage(ZwZone *zone, const ZwImageDesc &desc)
{
    ZwRec rec = ZW_BuildImage(zone, desc);
    ZW_AddAsset(zone, ZW_TYPE_IMAGE, rec);
    // emplace keeps the first record when a name is added twice, and ZW_AddDescribedMaterial then
    // links to that one. An image without a name becomes an asset but cannot be looked up.
    if (desc.name)
        zone->images.emplace(desc.name, rec);
}

namespace
{
// The record a shared set already wrote under `key`; Remember files a new
// one under it.
bool SharedRecord(ZwZone *zone, bool share, const std::string &key, ZwRec *found)
{
    // With sharing off nothing is looked up or remembered, so the caller writes its own copy and
    // *found stays untouched.
    if (!share)
        return false;
    auto it = zone->sharedTechRecords.find(key);
    if (it == zone->sharedTechRecords.end())
        return false;
    *found = it->second;
    return true;
}

void Remember(ZwZone *zone, bool share, const std::string &key, ZwRec rec)
{
    if (share)
        zone->sharedTechRecords.emplace(key, rec);
}

// A field of rule 2 that points at `bytes`: the earlier equal record when
// sharing, else the bytes follow.
void SharedData(ZwZone *zone, bool share, ZwRec rec, uint32_t offset, const char *kind, const uint8_t *bytes,
                uint32_t size)
{
    // The kind and a zero byte lead the key, so records of different kinds with the same bytes
    // stay apart. The explicit size keeps zero bytes inside the data as part of the key.
    const std::string key = std::string(kind) + '\0' + std::string((const char *)bytes, size);
    ZwRec found;
    if (SharedRecord(zone, share, key, &found))
    {
        ZW_Ref(rec, offset, found);
        return;
    }
    ZwRec data = ZW_Data(zone, bytes, size);
    ZW_Shared(rec, offset, data, 4);
    Remember(zone, share, key, data);
}

// Vertex and pixel shader records (16): 0 name, 4 device shader (0), 8 the
// program (rule 1, 4 x words at 12, align 4), 14 shader model.
ZwRec Shader(ZwZone *zone, const ZwShaderDesc &desc)
{
    ZwRec rec = ZW_Record(zone, 16);
    // The count is in 32-bit words and the attached size in bytes: 300 words store 300 here and
    // attach 1200 bytes. The cast would wrap above 65535, which the check below reports.
    ZW_SetU16(rec, 12, static_cast<uint16_t>(desc.program.size()));
    ZW_SetU16(rec, 14, desc.shaderModel);
    if (desc.program.size() > 0xFFFF)
        ZW_Fail(zone, "a shader program has at most 65535 words");
    ZW_String(rec, 0, desc.name);
    if (!desc.program.empty())
        ZW_InlineBytes(rec, 8, desc.program.data(), static_cast<uint32_t>(4 * desc.program.size()), 4);
    return rec;
}

// TechniquePass (20): 0 vertex declaration (rule 2, 104 bytes), 4 vertex
// shader, 8 pixel shader (rule 2), 12..14 argument counts, 16 arguments
// (rule 1, 8 bytes each; kinds 1 and 7 point at 16 bytes by rule 2).
void PassShader(ZwZone *zone, bool share, ZwRec pass, uint32_t offset, const ZwShaderDesc &desc)
{
    // Two shaders share a record only if stage, name, shader model and program words all agree.
    // The name is part of the record, so equal programs under different names are written
    // separately. A null name counts as empty in the key.
    std::string key = std::string(desc.pixel ? "ps" : "vs") + '\0' + (desc.name ? desc.name : "") + '\0' +
                      std::to_string(desc.shaderModel) + '\0' +
                      std::string((const char *)desc.program.data(), 4 * desc.program.size());
    ZwRec found;
    if (SharedRecord(zone, share, key, &found))
    {
        ZW_Ref(pass, offset, found);
        return;
    }
    ZwRec shader = Shader(zone, desc);
    ZW_Shared(pass, offset, shader, 4);
    Remember(zone, share, key, shader);
}

void Pass(ZwZone *zone, bool share, ZwRec pass, const ZwPassDesc &desc)
{
    for (int i = 0; i < 3; ++i)
        ZW_SetU8(pass, 12 + i, desc.argCounts[i]);
    ZW_SetU8(pass, 15, desc.customSamplerFlags);
    // The three counts together must cover the argument list: counts of 2, 1 and 3 need six
    // arguments.
    if (static_cast<size_t>(desc.argCounts[0]) + desc.argCounts[1] + desc.argCounts[2] != desc.args.size())
        ZW_Fail(zone, "a pass's argument counts do not add up to its arguments");
    if (desc.hasVertexDecl)
        SharedData(zone, share, pass, 0, "decl", desc.vertexDecl, 104);
    if (desc.vertexShader.present)
        PassShader(zone, share, pass, 4, desc.vertexShader);
    if (desc.pixelShader.present)
        PassShader(zone, share, pass, 8, desc.pixelShader);
    if (desc.args.empty())
        return;
    ZwRec args = ZW_Array(zone, 8, static_cast<uint32_t>(desc.args.size()));
    for (size_t i = 0; i < desc.args.size(); ++i)
    {
        ZwRec arg = ZW_Elem(args, static_cast<uint32_t>(i), 8);
        const ZwPassArgDesc &a = desc.args[i];
        ZW_SetU16(arg, 0, a.kind);
        ZW_SetU16(arg, 2, a.dest);
        // For kinds 1 and 7 the second word becomes a pointer to the 16 literal bytes and a.value
        // is ignored; other kinds store a.value in place. Literals go through the same sharing
        // table as declarations and shaders.
        if (a.kind == 1 || a.kind == 7)
            SharedData(zone, share, arg, 4, "literal", a.literal, 16);
        else
            ZW_SetU32(arg, 4, a.value);
    }
    ZW_Inline(pass, 16, args, 4);
}

// Technique: an 8-byte head (0 name, 6 pass count), its passes right after
// it, then the name (rule 3).
ZwRec Technique(ZwZone *zone, bool share, const ZwTechniqueDesc &desc)
{
    uint32_t passes = static_cast<uint32_t>(desc.passes.size());
    if (passes > 0xFFFF)
        ZW_Fail(zone, "a technique has at most 65535 passes");
    // The passes are part of the technique's own record, not a separate array: two passes make 48
    // bytes, with the passes at 8 and 28.
    ZwRec rec = ZW_Record(zone, 8 + 20 * passes);
    ZW_SetU16(rec, 4, desc.flags);
    ZW_SetU16(rec, 6, static_cast<uint16_t>(passes));
    for (uint32_t i = 0; i < passes; ++i)
        Pass(zone, share, ZW_Sub(rec, 8 + 20 * i), desc.passes[i]);
    ZW_String(rec, 0, desc.name);
    return rec;
}
} // namespace

// TechniqueSet (248): 0 name, then 59 techniques at 12 + 4 i (rule 2, part
// of the record itself).
ZwRec ZW_BuildTechSet(ZwZone *zone, const ZwTechSetDesc &desc, ZwRec *techniques)
{
    ZwRec rec = ZW_Asset(zone, 248);
    ZW_String(rec, 0, desc.name);
    ZwRec written[ZW_TECHNIQUE_COUNT];
    for (int i = 0; i < ZW_TECHNIQUE_COUNT; ++i)
    {
        // A null node marks a slot with no technique; the sharing check below relies on it.
        written[i] = ZwRec{nullptr, 0};
        const ZwTechniqueDesc &t = desc.techniques[i];
        uint32_t field = 12 + 4 * static_cast<uint32_t>(i);
        // sameAs is tested before present, so a slot that names another one ignores its own
        // passes.
        if (t.sameAs >= 0)
        {
            // The target must be a lower slot that already has a record. Chains work, because the
            // record is copied along: if slot 4 shares 2 and slot 5 shares 4, all three point at
            // the record of slot 2.
            if (t.sameAs >= i || !written[t.sameAs].node)
            {
                ZW_Fail(zone, "a technique can only be shared with a written technique of an earlier slot");
                continue;
            }
            written[i] = written[t.sameAs];
            ZW_Ref(rec, field, written[i]);
        }
        else if (t.present)
        {
            written[i] = Technique(zone, desc.share, t);
            ZW_Shared(rec, field, written[i], 4);
        }
    }
    // The caller's array needs room for ZW_TECHNIQUE_COUNT records. Shared slots repeat the same
    // record and empty ones have a null node.
    if (techniques)
        for (int i = 0; i < ZW_TECHNIQUE_COUNT; ++i)
            techniques[i] = written[i];
    return rec;
}

void ZW_AddTechSet(ZwZone *zone, const ZwTechSetDesc &desc)
{
    ZW_AddAsset(zone, ZW_TYPE_TECHSET, ZW_BuildTechSet(zone, desc));
}

// Material (112): 0 name, 96 technique set (rule 4), 100 texture entries
// (rule 2, 16 bytes each, count at 91), 104 constants (rule 2, 32 bytes each,
// count at 92, align 16), 108 state bits (rule 2, 8 bytes each, count at 93).
ZwRec ZW_BuildMaterial(ZwZone *zone, const ZwMaterialDesc &desc)
{
    ZwRec rec = ZW_Asset(zone, 112);
    ZW_SetBytes(rec, 0, desc.plain, 112);
    // These words are pointers; zeroing them after the plain copy makes an absent name, link or
    // table read as null.
    for (uint32_t off : {0u, 96u, 100u, 104u, 108u})
        ZW_SetU32(rec, off, 0);
    // Constants and state bits arrive as raw bytes, so their limits are 8160 and 2040 bytes, and
    // the remainders catch a partial element. Three constants are 96 bytes and store a count of 3.
    if (desc.textures.size() > 255 || desc.constants.size() > 255 * 32 || desc.stateBits.size() > 255 * 8 ||
        desc.constants.size() % 32 || desc.stateBits.size() % 8)
        ZW_Fail(zone, "a material has at most 255 textures, constants and state bits, each whole");
    ZW_SetU8(rec, 91, static_cast<uint8_t>(desc.textures.size()));
    ZW_SetU8(rec, 92, static_cast<uint8_t>(desc.constants.size() / 32));
    ZW_SetU8(rec, 93, static_cast<uint8_t>(desc.stateBits.size() / 8));

    ZW_String(rec, 0, desc.name);
    ZW_Link(rec, 96, desc.techSet);
    if (!desc.textures.empty())
    {
        ZwRec table = ZW_Array(zone, 16, static_cast<uint32_t>(desc.textures.size()));
        for (size_t i = 0; i < desc.textures.size(); ++i)
        {
            const ZwTextureDesc &t = desc.textures[i];
            ZwRec entry = ZW_Elem(table, static_cast<uint32_t>(i), 16);
            ZW_SetBytes(entry, 0, t.plain, 16);
            // Written after the plain bytes, so t.semantic replaces whatever plain holds at 7, and
            // the pointer word starts as null.
            ZW_SetU8(entry, 7, t.semantic);
            ZW_SetU32(entry, 12, 0);
            // The semantic decides what the word at 12 points to: a special texture for 11, an
            // image otherwise. A reader tells them apart by the byte at 7, so the two must agree.
            if (t.semantic != 11)
            {
                ZW_Link(entry, 12, t.image);
                continue;
            }
            if (!t.hasSpecial)
                continue;
            // MaterialSpecialTexture (68): 4 and 8 rule 1 (rows x columns of
            // 8 and 4 bytes), 12 rows, 16 columns, 64 image (rule 4).
            ZwRec special = ZW_Record(zone, 68);
            ZW_SetI32(special, 12, t.rows);
            ZW_SetI32(special, 16, t.columns);
            // The product is taken in 64 bits so that large dimensions cannot overflow an int.
            // With 4 rows and 8 columns there are 32 cells, which need 256 bytes in entries8 and
            // 128 in entries4.
            int64_t cells = static_cast<int64_t>(t.rows) * t.columns;
            if (t.rows < 0 || t.columns < 0 || t.entries8.size() != static_cast<uint64_t>(cells) * 8 ||
                t.entries4.size() != static_cast<uint64_t>(cells) * 4)
                ZW_Fail(zone, "a special texture's tables do not match its rows and columns");
            if (!t.entries8.empty())
                ZW_InlineBytes(special, 4, t.entries8.data(), static_cast<uint32_t>(t.entries8.size()), 4);
            if (!t.entries4.empty())
                ZW_InlineBytes(special, 8, t.entries4.data(), static_cast<uint32_t>(t.entries4.size()), 4);
            ZW_Link(special, 64, t.specialImage);
            ZW_Shared(entry, 12, special, 4);
        }
        ZW_Shared(rec, 100, table, 4);
    }
    if (!desc.constants.empty())
        ZW_Shared(rec, 104, ZW_Data(zone, desc.constants.data(), static_cast<uint32_t>(desc.constants.size())), 16);
    if (!desc.stateBits.empty())
        ZW_Shared(rec, 108, ZW_Data(zone, desc.stateBits.data(), static_cast<uint32_t>(desc.stateBits.size())), 4);
    return rec;
}

void ZW_AddMaterial(ZwZone *zone, const ZwMaterialDesc &desc)
{
    ZW_AddAsset(zone, ZW_TYPE_MATERIAL, ZW_BuildMaterial(zone, desc));
}
