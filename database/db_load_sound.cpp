// Layouts of sound-alias lists ("sound") and loaded sounds ("loaded_sound"),
// and the two ways other assets refer to alias lists: by asset reference and
// by name. The meaning of the texts belongs to the sound code.
#include "database/db_layout.h"

namespace
{
struct LoadedSound
{
    const char *name;
    uint8_t *data;                  // 4
    int32_t dataSize;               // 8
};
static_assert(sizeof(LoadedSound) == 12, "LoadedSound layout");

struct StreamedSoundData
{
    const char *name;
    uint8_t *data;                  // 4: in block 5, at a 2048-byte boundary
    int32_t dataSize;               // 8
};
static_assert(sizeof(StreamedSoundData) == 12, "StreamedSoundData layout");

enum
{
    SOUND_FILE_LOADED = 1,
};

struct SoundFile
{
    uint8_t kind;                   // SOUND_FILE_LOADED, or streamed
    uint8_t plain1[3];
    LoadedSound *loaded;            // 4: kind SOUND_FILE_LOADED only
    const char *text8;              // 8: the texts and the data of a streamed file
    const char *text12;             // 12
    StreamedSoundData *streamed;    // 16
};
static_assert(sizeof(SoundFile) == 20, "SoundFile layout");

struct SoundAlias
{
    const char *aliasName;
    uint8_t plain4[4];
    const char *texts[3];           // 8, 12, 16
    SoundFile *file;                // 20
    uint8_t plain24[160];
};
static_assert(sizeof(SoundAlias) == 184, "SoundAlias layout");

struct SoundAliasListRecord
{
    const char *name;
    SoundAlias *aliases;            // 4
    int32_t aliasCount;             // 8
};
static_assert(sizeof(SoundAliasListRecord) == 12, "SoundAliasList layout");

// The 4-byte stub that stands for an alias list referred to by name: only the
// name.
struct SoundAliasListName
{
    const char *name;
};
static_assert(sizeof(SoundAliasListName) == 4, "SoundAliasListName layout");

// A block of by-name sound fields consumed in one piece.
struct SoundAliasListNameBlock
{
    void *fields[DB_SOUND_NAME_BLOCK_COUNT];
};
static_assert(sizeof(SoundAliasListNameBlock) == 124, "SoundAliasListNameBlock layout");

DB_DEFINE_RECORD_KIND(SoundAlias);
DB_DEFINE_RECORD_KIND(SoundFile);
DB_DEFINE_RECORD_KIND(StreamedSoundData);
DB_DEFINE_RECORD_KIND(SoundAliasListName);
DB_DEFINE_RECORD_KIND(SoundAliasListNameBlock);

void Load_LoadedSound(void *record)
{
    LoadedSound *sound = (LoadedSound *)record;
    DB_LoadXString(&sound->name);
    DB_LoadInline(&sound->data, sound->dataSize, 1, 1, nullptr);
}

const DbAssetLayout db_layoutLoadedSound = {ASSET_TYPE_LOADED_SOUND, sizeof(LoadedSound), Load_LoadedSound,
                                            nullptr, false, nullptr};

void Load_StreamedSoundData(StreamedSoundData *streamed)
{
    DB_LoadXString(&streamed->name);
    // Sample data goes to the large block, each on its own 2048-byte boundary.
    DB_PushStreamPos(XFILE_BLOCK_LARGE);
    DB_LoadInline(&streamed->data, streamed->dataSize, 1, 2048, nullptr);
    DB_PopStreamPos();
}

void Load_SoundFile(SoundFile *file)
{
    if (file->kind == SOUND_FILE_LOADED)
    {
        Load_LoadedSoundPtr((void **)&file->loaded);
        return;
    }
    DB_LoadXString(&file->text8);
    DB_LoadXString(&file->text12);
    if (StreamedSoundData *streamed = (StreamedSoundData *)DB_LoadShared(
            &file->streamed, 1, sizeof(StreamedSoundData), 4, &db_kindStreamedSoundData))
        Load_StreamedSoundData(streamed);
}

void Load_SoundAlias(SoundAlias *alias)
{
    DB_LoadXString(&alias->aliasName);
    DB_LoadXStringArray(alias->texts, 3);
    if (SoundFile *file = (SoundFile *)DB_LoadShared(&alias->file, 1, sizeof(SoundFile), 4, &db_kindSoundFile))
        Load_SoundFile(file);
}

void Load_SoundAliasList(void *record)
{
    SoundAliasListRecord *list = (SoundAliasListRecord *)record;
    DB_LoadXString(&list->name);
    if (SoundAlias *aliases = (SoundAlias *)DB_LoadShared(&list->aliases, list->aliasCount, sizeof(SoundAlias), 4,
                                                          &db_kindSoundAlias))
        for (int32_t i = 0; i < list->aliasCount; ++i)
            Load_SoundAlias(&aliases[i]);
}

const DbAssetLayout db_layoutSoundAliasList = {ASSET_TYPE_SOUND, sizeof(SoundAliasListRecord), Load_SoundAliasList,
                                               nullptr, false, nullptr};
} // namespace

void Load_SoundAliasListPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutSoundAliasList);
}

void Load_LoadedSoundPtr(void **field)
{
    DB_LoadAssetRef(field, &db_layoutLoadedSound);
}

void DB_LoadSoundAliasListByName(void **field)
{
    if (!*field)
        return;
    if (SoundAliasListName *stub =
            (SoundAliasListName *)DB_LoadShared(field, 1, sizeof(SoundAliasListName), 4, &db_kindSoundAliasListName))
        DB_LoadXString(&stub->name);
    // A reference names a stub loaded before, whose name is already in place.
    const char *name = ((const SoundAliasListName *)*field)->name;
    *field = name ? DB_LoadFindAsset(ASSET_TYPE_SOUND, name) : nullptr;
}

void DB_LoadSoundAliasListByNameBlock(void **field)
{
    if (SoundAliasListNameBlock *block = (SoundAliasListNameBlock *)DB_LoadShared(
            field, 1, sizeof(SoundAliasListNameBlock), 4, &db_kindSoundAliasListNameBlock))
        for (void *&entry : block->fields)
            DB_LoadSoundAliasListByName(&entry);
}

void Mark_SoundAliasArray(const void *aliases, int64_t count)
{
    const SoundAlias *alias = (const SoundAlias *)aliases;
    for (int64_t i = 0; i < count; ++i)
        if (alias[i].file && alias[i].file->kind == SOUND_FILE_LOADED)
            DB_MarkAssetRef(ASSET_TYPE_LOADED_SOUND, alias[i].file->loaded);
}

void Mark_SoundAliasList(void *header)
{
    const SoundAliasListRecord *list = (const SoundAliasListRecord *)header;
    if (list->aliases)
        Mark_SoundAliasArray(list->aliases, list->aliasCount);
}
