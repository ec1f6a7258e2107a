// The recording fake of Direct3D 9 (see fake_d3d9.h).
#include "tests/support/fake_d3d9.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace faked3d
{
namespace
{
// Declared ahead because Tracked and GiveDevice name it by pointer long before the class can be
// defined.
class Device;

// Every object of the fake: counted while alive, with what the default-pool
// check of Reset needs to know.
struct Tracked
{
    // A plain pointer without a reference, so resources do not keep their device alive. The
    // device's destructor clears it through Orphan, and GiveDevice then answers with an error.
    Device *device = nullptr;
    // Set by the constructors of top-level resources in D3DPOOL_DEFAULT. It stays false for a
    // texture's levels and the device's own surfaces, which Reset accounts for in other ways.
    bool defaultPoolResource = false;

    // The device went while the object lives on.
    virtual void Orphan() { device = nullptr; }
};

// Everything the fake shares between its objects and the test: the script that steers the answers,
// the call log, the injected failures and the set of living objects.
struct State
{
    // Recursive because code that holds it calls helpers that take it again: Query::GetData, for
    // example, calls Refuse while holding it.
    std::recursive_mutex mutex;
    Script script;
    // False until the defaults are in place. S() fills them in on first use, so a test that never
    // calls Reset still finds one adapter and the default format rules.
    bool scriptReady = false;
    // One line per logged call: the method name, its arguments after a space, and the result if it
    // failed, as in "GetSurfaceLevel 9 -> 0x8876086c".
    std::vector<std::string> calls;
    bool logging = true;
    // Keyed by the method name given to Enter. The pair holds the result to return and how many
    // calls it still applies to; an entry is erased when that number reaches 0.
    std::map<std::string, std::pair<HRESULT, int>> failures;
    // Top-level objects add themselves in Counted's constructor and leave in its destructor. The
    // set does not own them, and child surfaces are not in it.
    std::set<Tracked *> live;
    // Written by CreateDevice and by a successful Device::Reset. CreateDevice stores the
    // parameters as asked first, then again after the blanks are filled.
    D3DPRESENT_PARAMETERS lastPresent = {};
    DWORD lastBehavior = 0;
    D3DGAMMARAMP lastGamma = {};
};

// Hands out the state without locking it; callers take the mutex themselves where they need it.
State &G()
{
    static State *state = new State;   // outlives every static object that may still hold a device
    return *state;
}

// Takes no lock of its own. Assigning a fresh Script brings every field that is not set here back
// to its default. Devices that are alive are not touched, but they read the new script from their
// next call on.
void ResetScriptLocked()
{
    State &g = G();
    g.script = Script();
    g.script.adapters = {Adapter()};
    g.script.formats = DefaultFormatRules();
    // Without this the next S() would build the defaults again and throw away what the test has
    // changed since.
    g.scriptReady = true;
}

// Access from inside the fake goes through here so that the defaults exist before the first read.
// References to elements of the script's vectors, such as an adapter, end when the script is reset
// or that vector grows.
Script &S()
{
    State &g = G();
    if (!g.scriptReady)
        ResetScriptLocked();
    return g.script;
}

// Text beyond 511 characters is cut off; vsnprintf terminates what fits.
std::string Format(const char *fmt, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof(text), fmt, args);
    return text;
}

// Logs the call and gives the injected failure of the method, if one is due.
HRESULT Enter(const char *method, const char *fmt = nullptr, ...)
{
    // Held to the end, so using up an injected failure and writing its log line are one step for
    // other threads.
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    std::string line = method;
    if (fmt)
    {
        va_list args;
        va_start(args, fmt);
        // The name comes first and the arguments follow after one space. CountCalls depends on
        // this order, because it compares the beginnings of lines.
        line += " " + Format(fmt, args);
        va_end(args);
    }
    HRESULT hr = D3D_OK;
    // The lookup needs the exact name, so an injection for "Lock" does not touch "LockRect". After
    // FailNext("Present", hr, 2) the first call lowers the count to 1, the second lowers it to 0
    // and erases the entry, and the third goes through.
    auto it = G().failures.find(method);
    if (it != G().failures.end() && it->second.second > 0)
    {
        hr = it->second.first;
        if (--it->second.second == 0)
            G().failures.erase(it);
    }
    // Only an injected failure is marked here. A call refused later for its arguments gets its
    // mark from Refuse.
    if (hr != D3D_OK)
    {
        char tail[32];
        snprintf(tail, sizeof(tail), " -> 0x%08lx", (unsigned long)hr);
        line += tail;
    }
    // Switching the log off affects just this line; injected failures are used up all the same.
    if (G().logging)
        G().calls.push_back(line);
    return hr;
}

// Appends the result of a call that failed for a reason of its own.
HRESULT Refuse(HRESULT hr)
{
    // The result goes onto the newest log line, so Refuse has to follow the Enter of the same
    // method with no other logged call in between. It hands the code back so that callers can
    // return it directly.
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    char tail[32];
    snprintf(tail, sizeof(tail), " -> 0x%08lx", (unsigned long)hr);
    if (G().logging && !G().calls.empty())
        G().calls.back() += tail;
    return hr;
}

// A call that moves a state from one side to the other (lock and unlock, begin
// and end), refused when the state is there already.
HRESULT Flip(const char *method, bool &state, bool to)
{
    // An injected failure leaves the state as it was, so a failed unlock keeps the surface locked.
    // Otherwise a change to the state already held is refused: a second UnlockRect finds locked_
    // false, is asked to make it false and gives D3DERR_INVALIDCALL.
    HRESULT hr = Enter(method);
    if (hr != D3D_OK)
        return hr;
    if (state == to)
        return Refuse(D3DERR_INVALIDCALL);
    state = to;
    return D3D_OK;
}

// Takes the scripted results in order and gives D3D_OK once they run out. With a queue of
// D3DERR_DEVICELOST and D3D_OK, the first call fails and later ones succeed. The queue is part of
// the shared script, so callers hold the lock.
HRESULT PopResult(std::vector<HRESULT> &queue)
{
    if (queue.empty())
        return D3D_OK;
    HRESULT hr = queue.front();
    queue.erase(queue.begin());
    return hr;
}

// Bytes of one row of blocks, and the number of block rows, of a level.
void LevelLayout(D3DFORMAT format, UINT width, UINT height, UINT *pitch, UINT *rows)
{
    UINT blockBytes = 0;
    if (format == D3DFMT_DXT1)
        blockBytes = 8;
    else if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 || format == D3DFMT_DXT5)
        blockBytes = 16;
    // Compressed formats store blocks of 4 by 4 pixels, so both sides are rounded up to whole
    // blocks. A 5x5 level in DXT1 has (5 + 3) / 4 = 2 blocks across and 2 rows, with a pitch of 16
    // bytes.
    if (blockBytes)
    {
        *pitch = std::max(1u, (width + 3) / 4) * blockBytes;
        *rows = std::max(1u, (height + 3) / 4);
        return;
    }
    // Formats not named in the switch count as four bytes a pixel, which fits A8R8G8B8, D24S8 and
    // R32F. A new format of another size needs a case here, or its locks get a buffer of the wrong
    // size.
    UINT bytes = 4;
    switch (format)
    {
    case D3DFMT_L8:
    case D3DFMT_A8:
        bytes = 1;
        break;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_V8U8:
    case D3DFMT_R16F:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        bytes = 2;
        break;
    // The pitch is not rounded up to a multiple of four: a width of 5 gives 15 bytes.
    case D3DFMT_R8G8B8:
        bytes = 3;
        break;
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_A16B16G16R16:
    case D3DFMT_G32R32F:
        bytes = 8;
        break;
    case D3DFMT_A32B32G32R32F:
        bytes = 16;
        break;
    default:
        break;
    }
    *pitch = std::max(1u, width) * bytes;
    *rows = std::max(1u, height);
}

// Declared here because the resource classes call it, while its body needs the complete Device and
// follows that class.
HRESULT GiveDevice(Device *device, IDirect3DDevice9 **out);

// ---------------------------------------------------------------------------
// Reference counting: a top-level object counts itself; a child (a texture's
// level, the device's back buffer) hands its references to its container, so
// a reference to a child keeps the container alive, as in Direct3D.

template <class Interface> class Counted : public Interface, public Tracked
{
public:
    // Without a container the object is top-level and registers itself as living. A child does
    // not, so a texture with ten levels counts as one object. Either way the container gets no
    // reference here, because it owns the child and a reference back would keep it alive for good.
    explicit Counted(IUnknown *container = nullptr) : container_(container)
    {
        if (!container_)
        {
            std::lock_guard<std::recursive_mutex> lock(G().mutex);
            G().live.insert(this);
        }
    }
    virtual ~Counted()
    {
        // The mirror of the constructor: only what registered itself is taken out again. Children
        // are deleted by their container, not by their own count.
        if (!container_)
        {
            std::lock_guard<std::recursive_mutex> lock(G().mutex);
            G().live.erase(this);
        }
    }
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;

    // Every interface is refused, even the object's own. The output is cleared and no reference is
    // added.
    STDMETHOD(QueryInterface)(REFIID, void **object) override
    {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override
    {
        // The reference is counted twice, on the child for the check in Reset and on the container
        // for its lifetime. After GetSurfaceLevel on a new texture the level has 1 child reference
        // and the texture 2. Releasing the texture leaves 1, and releasing the surface then
        // deletes both.
        if (container_)
        {
            InterlockedIncrement(&childRefs_);
            return container_->AddRef();
        }
        return (ULONG)InterlockedIncrement(&refs_);
    }
    STDMETHOD_(ULONG, Release)() override
    {
        if (container_)
        {
            // The child's count must go down before the container is released: that release may
            // delete the container and this child with it, so no member may be touched afterwards.
            InterlockedDecrement(&childRefs_);
            return container_->Release();
        }
        // The new count is kept in a local variable because the object may be gone by the return.
        // The virtual destructor makes the delete run the derived class's cleanup.
        LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return (ULONG)std::max(left, 0L);
    }

    // References handed out to a child, which a Reset needs back.
    LONG ChildRefs() const { return childRefs_; }
    IUnknown *Container() const { return container_; }

protected:
    // The owner of a child, or null for a top-level object. It is set once, and it decides which
    // of the two counters below is in use.
    IUnknown *container_;
    // A new object belongs to its creator with one reference, so a Create method passes it on
    // without another AddRef.
    LONG refs_ = 1;
    // References the program holds on a child. The device's own bindings of its surfaces do not
    // show up here, because Hold skips them.
    LONG childRefs_ = 0;
};

// What every resource answers the same way.
#define FAKE_RESOURCE_METHODS(kind)                                                                                    \
    STDMETHOD(GetDevice)(IDirect3DDevice9 * *out) override                                                             \
    {                                                                                                                  \
        return GiveDevice(this->device, out);                                                                          \
    }                                                                                                                  \
    STDMETHOD(SetPrivateData)(REFGUID, const void *, DWORD, DWORD) override                                            \
    {                                                                                                                  \
        return D3D_OK;                                                                                                 \
    }                                                                                                                  \
    STDMETHOD(GetPrivateData)(REFGUID, void *, DWORD *) override                                                       \
    {                                                                                                                  \
        return D3DERR_NOTFOUND;                                                                                        \
    }                                                                                                                  \
    STDMETHOD(FreePrivateData)(REFGUID) override                                                                       \
    {                                                                                                                  \
        return D3D_OK;                                                                                                 \
    }                                                                                                                  \
    STDMETHOD_(DWORD, SetPriority)(DWORD priority) override                                                            \
    {                                                                                                                  \
        DWORD old = priority_;                                                                                         \
        priority_ = priority;                                                                                          \
        return old;                                                                                                    \
    }                                                                                                                  \
    STDMETHOD_(DWORD, GetPriority)() override                                                                          \
    {                                                                                                                  \
        return priority_;                                                                                              \
    }                                                                                                                  \
    STDMETHOD_(void, PreLoad)() override                                                                               \
    {                                                                                                                  \
        Enter("PreLoad");                                                                                              \
    }                                                                                                                  \
    STDMETHOD_(D3DRESOURCETYPE, GetType)() override                                                                    \
    {                                                                                                                  \
        return kind;                                                                                                   \
    }                                                                                                                  \
    DWORD priority_ = 0;

// ---------------------------------------------------------------------------
// Surfaces, textures, buffers, queries, shaders and declarations

class Surface : public Counted<IDirect3DSurface9>
{
public:
    // Serves three kinds of surface: one created on its own (no container), a level of a texture
    // or cube texture, and the device's back buffer or automatic depth surface.
    Surface(Device *owner, IUnknown *container, const D3DSURFACE_DESC &desc) : Counted(container), desc_(desc)
    {
        device = owner;
        // Only a surface created on its own is marked. A level blocks a reset through its texture,
        // and the device's own surfaces are checked by their child references.
        defaultPoolResource = !container && desc.Pool == D3DPOOL_DEFAULT;
    }
    FAKE_RESOURCE_METHODS(D3DRTYPE_SURFACE)
    STDMETHOD(GetContainer)(REFIID, void **out) override
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = container_;
        // A surface without a container has already written null to the output. Otherwise the
        // container gains a reference that the caller must release; the requested interface is not
        // looked at.
        if (!container_)
            return E_NOINTERFACE;
        container_->AddRef();
        return D3D_OK;
    }
    STDMETHOD(GetDesc)(D3DSURFACE_DESC *desc) override
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = desc_;
        return D3D_OK;
    }
    // The pixels stay in bytes_ between locks, so a test can read back later what the program
    // wrote.
    STDMETHOD(LockRect)(D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) override
    {
        HRESULT hr = Enter("LockRect", "%ux%u fmt=%d", desc_.Width, desc_.Height, (int)desc_.Format);
        if (hr != D3D_OK)
            return hr;
        // One lock at a time: a second one before UnlockRect is refused.
        if (!locked || locked_)
            return Refuse(D3DERR_INVALIDCALL);
        // Kept for LevelLocked, so a test can see which flags the program passed.
        lockFlags_ = flags;
        UINT pitch, rows;
        LevelLayout(desc_.Format, desc_.Width, desc_.Height, &pitch, &rows);
        // Memory comes with the first lock, filled with zeros. The padding is taken from the
        // script at that moment and remembered, because the bytes keep this layout even if the
        // script changes later. A 5x5 DXT1 level with 8 bytes of padding takes (16 + 8) * 2 = 48
        // bytes.
        if (bytes_.empty())
        {
            pitchPadding_ = GetScript().lockPitchPadding;
            bytes_.resize((size_t)(pitch + pitchPadding_) * rows);
        }
        pitch += pitchPadding_;
        size_t offset = 0;
        if (rect)
        {
            // The rectangle must have an area and lie inside the level. Right and bottom are
            // exclusive, so they may equal the width and height.
            if (rect->left < 0 || rect->top < 0 || rect->right > (LONG)desc_.Width ||
                rect->bottom > (LONG)desc_.Height || rect->left >= rect->right || rect->top >= rect->bottom)
                return Refuse(D3DERR_INVALIDCALL);
            UINT unusedPitch, rowOffset;
            // The left and top edges are passed as if they were a size, which gives the bytes
            // before the first column and the rows before the first one. For DXT1 at left 4, top 4
            // that is 8 bytes and 1 row of blocks, so the offset is one pitch plus 8.
            LevelLayout(desc_.Format, (UINT)rect->left, (UINT)rect->top, &unusedPitch, &rowOffset);
            // LevelLayout rounds a size of 0 up to one block or pixel, so an edge at 0 has to be
            // tested here to add nothing.
            offset = (size_t)(rect->top ? rowOffset : 0) * pitch + (rect->left ? unusedPitch : 0);
        }
        locked->Pitch = (INT)pitch;
        locked->pBits = bytes_.data() + offset;
        // Set after the last check, so a refused lock leaves the surface unlocked.
        locked_ = true;
        return D3D_OK;
    }
    STDMETHOD(UnlockRect)() override { return Flip("UnlockRect", locked_, false); }
    // Always fails, either with the injected result or with D3DERR_INVALIDCALL; the fake has no
    // device context to give.
    STDMETHOD(GetDC)(HDC *) override
    {
        HRESULT hr = Enter("GetDC");
        return hr != D3D_OK ? hr : Refuse(D3DERR_INVALIDCALL);
    }
    STDMETHOD(ReleaseDC)(HDC) override { return D3DERR_INVALIDCALL; }
    const D3DSURFACE_DESC &Desc() const { return desc_; }
    bool Locked() const { return locked_; }
    DWORD LockFlags() const { return lockFlags_; }
    // What a read-back copies: the pixels written through LockRect, when the
    // two surfaces have one size and format.
    bool CopyPixelsFrom(const Surface &from)
    {
        // Nothing is scaled or converted: on any difference the copy is refused and this surface
        // keeps its pixels.
        if (from.desc_.Width != desc_.Width || from.desc_.Height != desc_.Height || from.desc_.Format != desc_.Format)
            return false;
        bytes_ = from.bytes_;
        return true;
    }

    // The level's bytes without the row padding of its locks.
    std::vector<uint8_t> TightBytes() const
    {
        // The pitch computed here is without padding, so the result has the same size whatever
        // lockPitchPadding was.
        UINT pitch, rows;
        LevelLayout(desc_.Format, desc_.Width, desc_.Height, &pitch, &rows);
        std::vector<uint8_t> tight((size_t)pitch * rows);
        // A surface that was never locked reads as zeros of the full size, not as an empty vector.
        if (bytes_.empty())
            return tight;
        // The source advances by the padded pitch and the target by the tight one. With a pitch of
        // 16 and a padding of 8, row 1 is copied from byte 24 to byte 16.
        for (UINT row = 0; row < rows; ++row)
            memcpy(tight.data() + (size_t)row * pitch, bytes_.data() + (size_t)row * (pitch + pitchPadding_), pitch);
        return tight;
    }

private:
    D3DSURFACE_DESC desc_;
    // Empty until the first LockRect, and laid out with pitchPadding_ extra bytes at the end of
    // each row.
    std::vector<uint8_t> bytes_;
    UINT pitchPadding_ = 0;
    bool locked_ = false;
    // The flags of the latest lock; they stay readable after the unlock.
    DWORD lockFlags_ = 0;
};

// The defaults describe a surface without multisampling, as texture levels need; only render
// targets, depth surfaces and the device's own surfaces pass other values.
D3DSURFACE_DESC SurfaceDesc(UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                            D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE, DWORD quality = 0)
{
    D3DSURFACE_DESC desc = {};
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage;
    desc.Pool = pool;
    desc.MultiSampleType = samples;
    desc.MultiSampleQuality = quality;
    desc.Width = width;
    desc.Height = height;
    return desc;
}

class Texture : public Counted<IDirect3DTexture9>
{
public:
    // The number of levels must be final here: CreateTexture has already turned 0 into the full
    // chain and refused chains that are too long.
    Texture(Device *owner, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    {
        device = owner;
        defaultPoolResource = pool == D3DPOOL_DEFAULT;
        for (UINT i = 0; i < levels; ++i)
        {
            // Each level halves both sides and stops at 1, so 8x2 gives 8x2, 4x1, 2x1 and 1x1.
            D3DSURFACE_DESC desc =
                SurfaceDesc(std::max(1u, width >> i), std::max(1u, height >> i), format, usage, pool);
            // With the texture as container, a reference to a level is a reference to the texture.
            levels_.push_back(new Surface(owner, this, desc));
        }
    }
    ~Texture() override
    {
        // The levels are deleted directly, whatever their counts. A level the program still held
        // would have kept the texture alive, so none is in use at this point.
        for (Surface *level : levels_)
            delete level;
    }
    // The levels are not in the set of living objects, so the device's destructor reaches them
    // only through their texture.
    void Orphan() override
    {
        device = nullptr;
        for (Surface *level : levels_)
            level->Orphan();
    }
    FAKE_RESOURCE_METHODS(D3DRTYPE_TEXTURE)
    STDMETHOD_(DWORD, SetLOD)(DWORD lod) override
    {
        DWORD old = lod_;
        lod_ = lod;
        return old;
    }
    STDMETHOD_(DWORD, GetLOD)() override { return lod_; }
    STDMETHOD_(DWORD, GetLevelCount)() override { return (DWORD)levels_.size(); }
    STDMETHOD(SetAutoGenFilterType)(D3DTEXTUREFILTERTYPE type) override
    {
        filter_ = type;
        return D3D_OK;
    }
    STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)() override { return filter_; }
    STDMETHOD_(void, GenerateMipSubLevels)() override {}
    STDMETHOD(GetLevelDesc)(UINT level, D3DSURFACE_DESC *desc) override
    {
        if (level >= levels_.size() || !desc)
            return D3DERR_INVALIDCALL;
        return levels_[level]->GetDesc(desc);
    }
    STDMETHOD(GetSurfaceLevel)(UINT level, IDirect3DSurface9 **out) override
    {
        HRESULT hr = Enter("GetSurfaceLevel", "%u", level);
        // Cleared before any result is returned, so a failed call leaves the caller with null and
        // not with an old pointer.
        if (out)
            *out = nullptr;
        if (hr != D3D_OK)
            return hr;
        if (level >= levels_.size() || !out)
            return Refuse(D3DERR_INVALIDCALL);
        // This raises the level's child count and the texture's own count; the caller must release
        // the surface.
        levels_[level]->AddRef();
        *out = levels_[level];
        return D3D_OK;
    }
    STDMETHOD(LockRect)(UINT level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) override
    {
        // A level out of range is refused without a log line. A valid one is logged by the
        // surface's LockRect, with the level's size and format.
        if (level >= levels_.size())
            return D3DERR_INVALIDCALL;
        return levels_[level]->LockRect(locked, rect, flags);
    }
    STDMETHOD(UnlockRect)(UINT level) override
    {
        if (level >= levels_.size())
            return D3DERR_INVALIDCALL;
        return levels_[level]->UnlockRect();
    }
    STDMETHOD(AddDirtyRect)(const RECT *rect) override
    {
        // Logged as "AddDirtyRect 0 0 16 16" or, for a null rectangle, as "AddDirtyRect all".
        HRESULT hr = rect ? Enter("AddDirtyRect", "%ld %ld %ld %ld", rect->left, rect->top, rect->right, rect->bottom)
                          : Enter("AddDirtyRect", "all");
        if (hr != D3D_OK)
            return hr;
        // A null rectangle is recorded as the full extent of level 0, so readers of the list need
        // no special case for it.
        RECT whole = {0, 0, (LONG)levels_[0]->Desc().Width, (LONG)levels_[0]->Desc().Height};
        dirty_.push_back(rect ? *rect : whole);
        return D3D_OK;
    }
    const std::vector<RECT> &Dirty() const { return dirty_; }
    // No reference is held: the pointer is good for comparing with a texture the test still owns,
    // not for calling into a source that may be gone.
    IDirect3DBaseTexture9 *updatedFrom = nullptr;   // source of the last UpdateTexture into it
    LONG LevelRefs() const
    {
        LONG refs = 0;
        for (const Surface *level : levels_)
            refs += level->ChildRefs();
        return refs;
    }
    // Null for a level outside the chain, which lets the test helpers ask without knowing the
    // level count.
    const Surface *Level(UINT level) const { return level < levels_.size() ? levels_[level] : nullptr; }

private:
    // Owned by the texture, largest level first, and fixed after construction.
    std::vector<Surface *> levels_;
    // Grows with each AddDirtyRect and is not cleared by an update, so it holds the texture's
    // whole history in call order.
    std::vector<RECT> dirty_;
    DWORD lod_ = 0;
    D3DTEXTUREFILTERTYPE filter_ = D3DTEXF_LINEAR;
};

// A level count of 0 asks for the full chain down to 1x1x1; for 256x64x1 the largest side 256
// gives 9 levels. Any other count is returned as given, so callers compare it with the full chain
// before they build anything.
UINT ChainLevels(UINT width, UINT height, UINT depth, UINT levels)
{
    UINT chain = 1;
    while ((std::max(width, std::max(height, depth)) >> chain) > 0)
        ++chain;
    return levels == 0 ? chain : levels;
}

// Six faces of one level chain each; the faces' levels keep their pixels.
class CubeTexture : public Counted<IDirect3DCubeTexture9>
{
public:
    // Builds all six faces at once with equal sizes and formats, so one level number is valid for
    // every face. The level count must already be final, as for Texture.
    CubeTexture(Device *owner, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    {
        device = owner;
        defaultPoolResource = pool == D3DPOOL_DEFAULT;
        levels_ = levels;
        for (int face = 0; face < 6; ++face)
        {
            for (UINT i = 0; i < levels; ++i)
                faces_[face].push_back(new Surface(
                    owner, this, SurfaceDesc(std::max(1u, edge >> i), std::max(1u, edge >> i), format, usage, pool)));
        }
    }
    ~CubeTexture() override
    {
        for (std::vector<Surface *> &face : faces_)
        {
            for (Surface *level : face)
                delete level;
        }
    }
    // As with Texture, the surfaces are not registered on their own and have to be reached from
    // here.
    void Orphan() override
    {
        device = nullptr;
        for (std::vector<Surface *> &face : faces_)
        {
            for (Surface *level : face)
                level->Orphan();
        }
    }
    FAKE_RESOURCE_METHODS(D3DRTYPE_CUBETEXTURE)
    STDMETHOD_(DWORD, SetLOD)(DWORD) override { return 0; }
    STDMETHOD_(DWORD, GetLOD)() override { return 0; }
    STDMETHOD_(DWORD, GetLevelCount)() override { return levels_; }
    STDMETHOD(SetAutoGenFilterType)(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)() override { return D3DTEXF_LINEAR; }
    STDMETHOD_(void, GenerateMipSubLevels)() override {}
    STDMETHOD(GetLevelDesc)(UINT level, D3DSURFACE_DESC *desc) override
    {
        if (level >= levels_ || !desc)
            return D3DERR_INVALIDCALL;
        // Face 0 speaks for all of them, since the constructor gives the six faces the same
        // descriptions.
        return faces_[0][level]->GetDesc(desc);
    }
    STDMETHOD(GetCubeMapSurface)(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9 **out) override
    {
        HRESULT hr = Enter("GetCubeMapSurface", "%d %u", (int)face, level);
        if (out)
            *out = nullptr;
        if (hr != D3D_OK)
            return hr;
        // The conversion to UINT turns a negative face into a very large number, so this one
        // comparison covers both ends of the range.
        if ((UINT)face >= 6 || level >= levels_ || !out)
            return Refuse(D3DERR_INVALIDCALL);
        faces_[face][level]->AddRef();
        *out = faces_[face][level];
        return D3D_OK;
    }
    STDMETHOD(LockRect)(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD flags) override
    {
        if ((UINT)face >= 6 || level >= levels_)
            return D3DERR_INVALIDCALL;
        return faces_[face][level]->LockRect(locked, rect, flags);
    }
    STDMETHOD(UnlockRect)(D3DCUBEMAP_FACES face, UINT level) override
    {
        if ((UINT)face >= 6 || level >= levels_)
            return D3DERR_INVALIDCALL;
        return faces_[face][level]->UnlockRect();
    }
    STDMETHOD(AddDirtyRect)(D3DCUBEMAP_FACES, const RECT *) override { return D3D_OK; }
    // Takes the face and level unchecked from a test and answers null when either is out of range.
    const Surface *Level(UINT face, UINT level) const
    {
        return face < 6 && level < levels_ ? faces_[face][level] : nullptr;
    }

private:
    // The surfaces are owned by the cube texture and indexed first by face, then by level.
    std::vector<Surface *> faces_[6];
    UINT levels_ = 0;
};

// A volume chain: LockBox gives each level's bytes, slices one after another.
class VolumeTexture : public Counted<IDirect3DVolumeTexture9>
{
public:
    // The levels are plain records here and not child objects, so no references to them exist.
    // Depth halves along with the other sides: 8x8x4 gives 8x8x4, 4x4x2, 2x2x1 and 1x1x1.
    VolumeTexture(Device *owner, UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                  D3DPOOL pool)
    {
        device = owner;
        defaultPoolResource = pool == D3DPOOL_DEFAULT;
        for (UINT i = 0; i < levels; ++i)
        {
            D3DVOLUME_DESC desc = {};
            desc.Format = format;
            desc.Type = D3DRTYPE_VOLUME;
            desc.Usage = usage;
            desc.Pool = pool;
            desc.Width = std::max(1u, width >> i);
            desc.Height = std::max(1u, height >> i);
            desc.Depth = std::max(1u, depth >> i);
            levels_.push_back(Level{desc, {}, false});
        }
    }
    FAKE_RESOURCE_METHODS(D3DRTYPE_VOLUMETEXTURE)
    STDMETHOD_(DWORD, SetLOD)(DWORD) override { return 0; }
    STDMETHOD_(DWORD, GetLOD)() override { return 0; }
    STDMETHOD_(DWORD, GetLevelCount)() override { return (DWORD)levels_.size(); }
    STDMETHOD(SetAutoGenFilterType)(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)() override { return D3DTEXF_LINEAR; }
    STDMETHOD_(void, GenerateMipSubLevels)() override {}
    STDMETHOD(GetLevelDesc)(UINT level, D3DVOLUME_DESC *desc) override
    {
        if (level >= levels_.size() || !desc)
            return D3DERR_INVALIDCALL;
        *desc = levels_[level].desc;
        return D3D_OK;
    }
    // Always fails, because the levels have no objects that could be handed out. The pixels are
    // reached through LockBox.
    STDMETHOD(GetVolumeLevel)(UINT, IDirect3DVolume9 **out) override
    {
        if (out)
            *out = nullptr;
        HRESULT hr = Enter("GetVolumeLevel");
        return hr != D3D_OK ? hr : Refuse(D3DERR_INVALIDCALL);
    }
    STDMETHOD(LockBox)(UINT level, D3DLOCKED_BOX *locked, const D3DBOX *box, DWORD) override
    {
        // An invalid level leaves desc null, so the call is still logged, without a size, before
        // it is refused below.
        const D3DVOLUME_DESC *desc = level < levels_.size() ? &levels_[level].desc : nullptr;
        HRESULT hr = desc ? Enter("LockBox", "%ux%ux%u fmt=%d", desc->Width, desc->Height, desc->Depth,
                                  (int)desc->Format)
                          : Enter("LockBox");
        if (hr != D3D_OK)
            return hr;
        // Only whole levels can be locked, so any box is refused, as is a second lock of the same
        // level.
        if (!desc || !locked || box || levels_[level].locked)
            return Refuse(D3DERR_INVALIDCALL);
        UINT pitch, rows;
        LevelLayout(desc->Format, desc->Width, desc->Height, &pitch, &rows);
        if (levels_[level].bytes.empty())
            levels_[level].bytes.resize((size_t)pitch * rows * desc->Depth);
        // A 16x16x4 level in A8R8G8B8 gets a row pitch of 64, a slice pitch of 1024 and 4096 bytes
        // in all. No padding from the script is added here, unlike in Surface::LockRect.
        locked->RowPitch = (INT)pitch;
        locked->SlicePitch = (INT)(pitch * rows);
        locked->pBits = levels_[level].bytes.data();
        levels_[level].locked = true;
        return D3D_OK;
    }
    STDMETHOD(UnlockBox)(UINT level) override
    {
        if (level >= levels_.size())
            return D3DERR_INVALIDCALL;
        return Flip("UnlockBox", levels_[level].locked, false);
    }
    STDMETHOD(AddDirtyBox)(const D3DBOX *) override { return D3D_OK; }
    std::vector<uint8_t> LevelBytes(UINT level) const
    {
        if (level >= levels_.size())
            return {};
        const D3DVOLUME_DESC &desc = levels_[level].desc;
        UINT pitch, rows;
        LevelLayout(desc.Format, desc.Width, desc.Height, &pitch, &rows);
        // Works on a copy, so reading does not allocate the level's memory. The resize turns a
        // level that was never locked into zeros of the full size and leaves a locked one as it
        // is.
        std::vector<uint8_t> bytes = levels_[level].bytes;
        bytes.resize((size_t)pitch * rows * desc.Depth);
        return bytes;
    }

private:
    // Holds no device pointer, so the Orphan inherited from Tracked is enough for a volume
    // texture.
    struct Level
    {
        D3DVOLUME_DESC desc;
        std::vector<uint8_t> bytes;
        bool locked;
    };
    std::vector<Level> levels_;
};

// Vertex and index buffers: Lock gives real memory of the buffer's size.
template <class Interface, class Desc, D3DRESOURCETYPE kind> class Buffer : public Counted<Interface>
{
public:
    Buffer(Device *owner, const Desc &desc) : desc_(desc)
    {
        // The base class depends on a template parameter, so its members are found only through
        // this->.
        this->device = owner;
        this->defaultPoolResource = desc.Pool == D3DPOOL_DEFAULT;
    }
    FAKE_RESOURCE_METHODS(kind)
    STDMETHOD(Lock)(UINT offset, UINT size, void **data, DWORD flags) override
    {
        HRESULT hr = Enter("Lock", "%u %u flags=0x%lx", offset, size, (unsigned long)flags);
        if (data)
            *data = nullptr;
        if (hr != D3D_OK)
            return hr;
        // The offset is tested first so that the subtraction cannot wrap around; adding offset and
        // size could overflow instead. With 100 bytes, offset 60 and size 50 are refused because
        // 50 exceeds the 40 that remain. A size of 0 passes.
        if (!data || offset > desc_.Size || size > desc_.Size - offset)
            return Refuse(D3DERR_INVALIDCALL);
        // Sized once at the first lock and not changed again, so pointers from overlapping locks
        // stay valid and the contents survive an unlock.
        if (bytes_.empty())
            bytes_.resize(desc_.Size);
        ++lockCount_;
        *data = bytes_.data() + offset;
        return D3D_OK;
    }
    STDMETHOD(Unlock)() override
    {
        HRESULT hr = Enter("Unlock");
        if (hr != D3D_OK)
            return hr;
        // Locks nest: two calls of Lock need two of Unlock, and one more is refused.
        if (lockCount_ == 0)
            return Refuse(D3DERR_INVALIDCALL);
        --lockCount_;
        return D3D_OK;
    }
    STDMETHOD(GetDesc)(Desc *desc) override
    {
        if (!desc)
            return D3DERR_INVALIDCALL;
        *desc = desc_;
        return D3D_OK;
    }

private:
    Desc desc_;
    std::vector<uint8_t> bytes_;
    // Locks still open. It is a counter and not a flag as in Surface, because a buffer may be
    // locked again before it is unlocked.
    int lockCount_ = 0;
};
typedef Buffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC, D3DRTYPE_VERTEXBUFFER> VertexBuffer;
typedef Buffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC, D3DRTYPE_INDEXBUFFER> IndexBuffer;

class Query : public Counted<IDirect3DQuery9>
{
public:
    // Leaves defaultPoolResource false, so a query that is still alive does not make Reset fail.
    Query(Device *owner, D3DQUERYTYPE type) : type_(type) { device = owner; }
    STDMETHOD(GetDevice)(IDirect3DDevice9 **out) override { return GiveDevice(device, out); }
    STDMETHOD_(D3DQUERYTYPE, GetType)() override { return type_; }
    // Also the smallest buffer that GetData accepts for this type: 8 bytes for the two timestamp
    // kinds, 4 for the others.
    STDMETHOD_(DWORD, GetDataSize)() override
    {
        switch (type_)
        {
        case D3DQUERYTYPE_TIMESTAMP:
        case D3DQUERYTYPE_TIMESTAMPFREQ:
            return sizeof(UINT64);
        case D3DQUERYTYPE_OCCLUSION:
            return sizeof(DWORD);
        default:
            return sizeof(BOOL);
        }
    }
    STDMETHOD(Issue)(DWORD flags) override
    {
        // Issuing is only logged. What GetData answers depends on the script and not on whether
        // the query was begun or ended.
        return Enter("Issue", "%d flags=0x%lx", (int)type_, (unsigned long)flags);
    }
    STDMETHOD(GetData)(void *data, DWORD size, DWORD) override
    {
        // The order of the answers matters: an injected failure comes first, then the pending
        // polls, the occlusion callback, the scripted result, and at last a value of the query's
        // type.
        HRESULT hr = Enter("GetData", "%d", (int)type_);
        if (hr != D3D_OK)
            return hr;
        // Held through the whole answer, including the test's callback. The mutex is recursive, so
        // that callback may use the fake's functions on this thread.
        std::lock_guard<std::recursive_mutex> lock(G().mutex);
        // The counter is shared by all queries. Set to 2, it makes the next two GetData calls
        // return S_FALSE, whichever queries they are for.
        if (S().queryPendingPolls > 0)
        {
            --S().queryPendingPolls;
            return S_FALSE;
        }
        // A callback in the script replaces the rest of this method for occlusion queries. Its
        // pixel count is delivered only with S_OK and into a buffer large enough to hold it.
        if (type_ == D3DQUERYTYPE_OCCLUSION && S().occlusionResult)
        {
            DWORD pixels = 0;
            const HRESULT result = S().occlusionResult(this, &pixels);
            if (result == S_OK && data && size >= sizeof(DWORD))
                *(DWORD *)data = pixels;
            return result;
        }
        if (S().queryGetData != S_OK)
            return S().queryGetData;
        // A call without a buffer only asks whether the result is ready. It returns before
        // timestamp_ is advanced.
        if (!data || size == 0)
            return S_OK;
        // Must precede the writes below, which store 4 or 8 bytes without looking at the size
        // again.
        if (size < GetDataSize())
            return Refuse(D3DERR_INVALIDCALL);
        switch (type_)
        {
        case D3DQUERYTYPE_OCCLUSION:
            *(DWORD *)data = S().occlusionPixels;
            break;
        case D3DQUERYTYPE_TIMESTAMP:
            *(UINT64 *)data = ++timestamp_;
            break;
        // The ticks per second that go with the timestamps above, so one tick stands for one
        // microsecond.
        case D3DQUERYTYPE_TIMESTAMPFREQ:
            *(UINT64 *)data = 1000000;
            break;
        case D3DQUERYTYPE_TIMESTAMPDISJOINT:
            *(BOOL *)data = FALSE;
            break;
        // Other types, such as event queries, report TRUE: the work is finished.
        default:
            *(BOOL *)data = TRUE;
            break;
        }
        return S_OK;
    }

private:
    D3DQUERYTYPE type_;
    // Goes up by one with each timestamp read from this query, so the first read gives 1 and a
    // later one is larger. Each query counts for itself.
    UINT64 timestamp_ = 0;
};

class VertexDeclaration : public Counted<IDirect3DVertexDeclaration9>
{
public:
    VertexDeclaration(Device *owner, const D3DVERTEXELEMENT9 *elements)
    {
        device = owner;
        // Copies up to and including the end element, whose stream is 0xff, so GetDeclaration can
        // return a terminated list. The limit ends the loop when no such element comes. Make has
        // already refused a null source.
        for (int i = 0; i < MAXD3DDECLLENGTH; ++i)
        {
            elements_.push_back(elements[i]);
            if (elements[i].Stream == 0xff)
                break;
        }
    }
    STDMETHOD(GetDevice)(IDirect3DDevice9 **out) override { return GiveDevice(device, out); }
    STDMETHOD(GetDeclaration)(D3DVERTEXELEMENT9 *elements, UINT *count) override
    {
        // The count includes the end element. A caller passes null elements first to learn the
        // count, then an array with room for that many.
        if (!count)
            return D3DERR_INVALIDCALL;
        if (elements)
            std::copy(elements_.begin(), elements_.end(), elements);
        *count = (UINT)elements_.size();
        return D3D_OK;
    }

private:
    std::vector<D3DVERTEXELEMENT9> elements_;
};

// Shader byte code runs to its end token.
template <class Interface> class Shader : public Counted<Interface>
{
public:
    Shader(Device *owner, const DWORD *code)
    {
        this->device = owner;
        // The end token is stored too, so GetFunction returns the code complete. The loop gives up
        // after 65536 tokens if none is found.
        for (int i = 0; i < 65536; ++i)
        {
            code_.push_back(code[i]);
            if (code[i] == 0x0000ffff)
                break;
        }
    }
    STDMETHOD(GetDevice)(IDirect3DDevice9 **out) override { return GiveDevice(this->device, out); }
    STDMETHOD(GetFunction)(void *data, UINT *size) override
    {
        // The size is in bytes: five tokens are reported as 20. With null data only the size is
        // given, so the caller can allocate first.
        if (!size)
            return D3DERR_INVALIDCALL;
        if (data)
            memcpy(data, code_.data(), code_.size() * sizeof(DWORD));
        *size = (UINT)(code_.size() * sizeof(DWORD));
        return D3D_OK;
    }

private:
    std::vector<DWORD> code_;
};

// A thin view of its device. The methods that call into Device are only declared here and get
// their bodies once that class is complete.
class SwapChain : public Counted<IDirect3DSwapChain9>
{
public:
    // Being a child of the device, the swap chain keeps the device alive while the program holds
    // it.
    SwapChain(Device *owner, IUnknown *container) : Counted(container) { device = owner; }
    STDMETHOD(Present)(const RECT *, const RECT *, HWND, const RGNDATA *, DWORD) override;
    STDMETHOD(GetFrontBufferData)(IDirect3DSurface9 *) override { return Enter("GetFrontBufferData"); }
    STDMETHOD(GetBackBuffer)(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9 **out) override;
    STDMETHOD(GetRasterStatus)(D3DRASTER_STATUS *) override { return D3DERR_INVALIDCALL; }
    STDMETHOD(GetDisplayMode)(D3DDISPLAYMODE *mode) override;
    STDMETHOD(GetDevice)(IDirect3DDevice9 **out) override { return GiveDevice(device, out); }
    STDMETHOD(GetPresentParameters)(D3DPRESENT_PARAMETERS *params) override;
};

// ---------------------------------------------------------------------------
// The interface

bool MultisampleAccepted(D3DMULTISAMPLE_TYPE samples)
{
    // Unsampled surfaces go through this test as well, so the script's list must contain 0
    // (D3DMULTISAMPLE_NONE) or every render target and device is refused.
    const std::vector<int> &counts = S().multisampleCounts;
    return std::find(counts.begin(), counts.end(), (int)samples) != counts.end();
}

HRESULT FormatSupport(DWORD usage, D3DRESOURCETYPE rtype, D3DFORMAT format)
{
    // A format passes when it has a rule for plain use and one for each usage bit asked for.
    // Render target plus automatic mipmaps therefore needs three rules: for usage 0, for the
    // target bit and for the mipmap bit.
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    HRESULT result = D3D_OK;
    // Round -1 looks for the plain rule with usage 0; rounds 0 to 31 take one bit each and skip
    // those that are not set.
    for (int bit = -1; bit < 32; ++bit)
    {
        DWORD asked = bit < 0 ? 0 : (1u << bit);
        if (bit >= 0 && !(usage & asked))
            continue;
        const FormatRule *found = nullptr;
        for (const FormatRule &rule : S().formats)
        {
            // The first matching rule decides, and SetFormatSupport changes the first match too,
            // so the two agree even if a rule were listed twice.
            if (rule.usage == asked && rule.rtype == rtype && rule.format == format)
            {
                found = &rule;
                break;
            }
        }
        // Without a rule there is no support; the table lists only what is accepted or explicitly
        // given a result.
        if (!found)
            return D3DERR_NOTAVAILABLE;
        if (FAILED(found->hr))
            return found->hr;
        // A success code other than D3D_OK, such as D3DOK_NOAUTOGEN, is kept for the caller, while
        // a failure has already ended the search above.
        if (found->hr != D3D_OK)
            result = found->hr;
    }
    return result;
}

class Direct3D : public Counted<IDirect3D9>
{
public:
    STDMETHOD(RegisterSoftwareDevice)(void *) override { return Enter("RegisterSoftwareDevice"); }
    STDMETHOD_(UINT, GetAdapterCount)() override
    {
        // The result is dropped because the method returns a number. An injected failure is logged
        // and used up but does not change the count.
        Enter("GetAdapterCount");
        return (UINT)S().adapters.size();
    }
    STDMETHOD(GetAdapterIdentifier)(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9 *id) override
    {
        HRESULT hr = Enter("GetAdapterIdentifier", "%u", adapter);
        if (hr != D3D_OK)
            return hr;
        const Adapter *a = Find(adapter);
        if (!a || !id)
            return Refuse(D3DERR_INVALIDCALL);
        // Unset fields read as zero, and names too long for the fixed arrays are cut and still
        // terminated.
        memset(id, 0, sizeof(*id));
        snprintf(id->Driver, sizeof(id->Driver), "%s", a->driver.c_str());
        snprintf(id->Description, sizeof(id->Description), "%s", a->description.c_str());
        snprintf(id->DeviceName, sizeof(id->DeviceName), "%s", a->deviceName.c_str());
        id->DriverVersion.QuadPart = 0x80015000d23afLL;
        id->VendorId = a->vendorId;
        id->DeviceId = a->deviceId;
        return D3D_OK;
    }
    STDMETHOD_(UINT, GetAdapterModeCount)(UINT adapter, D3DFORMAT format) override
    {
        Enter("GetAdapterModeCount", "%u fmt=%d", adapter, (int)format);
        const Adapter *a = Find(adapter);
        // Modes exist for D3DFMT_X8R8G8B8 alone. EnumAdapterModes applies the same condition, so
        // an index below this count is valid there.
        return a && format == D3DFMT_X8R8G8B8 ? (UINT)a->modes.size() : 0;
    }
    STDMETHOD(EnumAdapterModes)(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE *mode) override
    {
        HRESULT hr = Enter("EnumAdapterModes", "%u fmt=%d %u", adapter, (int)format, index);
        if (hr != D3D_OK)
            return hr;
        const Adapter *a = Find(adapter);
        if (!a || !mode || format != D3DFMT_X8R8G8B8 || index >= a->modes.size())
            return Refuse(D3DERR_INVALIDCALL);
        *mode = a->modes[index];
        return D3D_OK;
    }
    STDMETHOD(GetAdapterDisplayMode)(UINT adapter, D3DDISPLAYMODE *mode) override
    {
        HRESULT hr = Enter("GetAdapterDisplayMode", "%u", adapter);
        if (hr != D3D_OK)
            return hr;
        const Adapter *a = Find(adapter);
        if (!a || !mode)
            return Refuse(D3DERR_INVALIDCALL);
        *mode = a->desktop;
        return D3D_OK;
    }
    STDMETHOD(CheckDeviceType)(UINT adapter, D3DDEVTYPE, D3DFORMAT display, D3DFORMAT back, WINBOOL windowed) override
    {
        HRESULT hr = Enter("CheckDeviceType", "%u display=%d back=%d windowed=%d", adapter, (int)display, (int)back,
                           (int)windowed);
        if (hr != D3D_OK)
            return hr;
        // Any pair of display and back buffer formats passes on an existing adapter; the formats
        // show up in the log only.
        return Find(adapter) ? D3D_OK : Refuse(D3DERR_INVALIDCALL);
    }
    STDMETHOD(CheckDeviceFormat)
    (UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE rtype, D3DFORMAT format) override
    {
        HRESULT hr = Enter("CheckDeviceFormat", "%u usage=0x%lx rtype=%d fmt=%d", adapter, (unsigned long)usage,
                           (int)rtype, (int)format);
        if (hr != D3D_OK)
            return hr;
        if (!Find(adapter))
            return Refuse(D3DERR_INVALIDCALL);
        hr = FormatSupport(usage, rtype, format);
        // D3DOK_NOAUTOGEN is a success, so it is returned as it is and puts no failure mark on the
        // log line.
        return FAILED(hr) ? Refuse(hr) : hr;
    }
    STDMETHOD(CheckDeviceMultiSampleType)
    (UINT adapter, D3DDEVTYPE, D3DFORMAT format, WINBOOL windowed, D3DMULTISAMPLE_TYPE samples, DWORD *quality) override
    {
        HRESULT hr = Enter("CheckDeviceMultiSampleType", "%u fmt=%d windowed=%d samples=%d", adapter, (int)format,
                           (int)windowed, (int)samples);
        // Written before the result is known, so a refused sample type reports 0 quality levels.
        if (quality)
            *quality = 0;
        if (hr != D3D_OK)
            return hr;
        if (!Find(adapter))
            return Refuse(D3DERR_INVALIDCALL);
        if (!MultisampleAccepted(samples))
            return Refuse(D3DERR_NOTAVAILABLE);
        // A number of levels and not the highest one: with 4 the valid qualities are 0 to 3, which
        // is how NewSurface and CreateDevice test them.
        if (quality)
            *quality = S().multisampleQualityLevels;
        return D3D_OK;
    }
    STDMETHOD(CheckDepthStencilMatch)
    (UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT target, D3DFORMAT depthStencil) override
    {
        HRESULT hr = Enter("CheckDepthStencilMatch", "%u rt=%d ds=%d", adapter, (int)target, (int)depthStencil);
        if (hr != D3D_OK)
            return hr;
        if (!Find(adapter))
            return Refuse(D3DERR_INVALIDCALL);
        // The depth format alone decides; the target format is just logged. A test lists here the
        // formats that should not match any target.
        const std::vector<D3DFORMAT> &refused = S().depthStencilMismatch;
        if (std::find(refused.begin(), refused.end(), depthStencil) != refused.end())
            return Refuse(D3DERR_NOTAVAILABLE);
        return D3D_OK;
    }
    STDMETHOD(CheckDeviceFormatConversion)(UINT adapter, D3DDEVTYPE, D3DFORMAT, D3DFORMAT) override
    {
        return Enter("CheckDeviceFormatConversion", "%u", adapter);
    }
    STDMETHOD(GetDeviceCaps)(UINT adapter, D3DDEVTYPE, D3DCAPS9 *caps) override
    {
        HRESULT hr = Enter("GetDeviceCaps", "%u", adapter);
        if (hr != D3D_OK)
            return hr;
        const Adapter *a = Find(adapter);
        if (!a || !caps)
            return Refuse(D3DERR_INVALIDCALL);
        *caps = a->caps;
        // Overrides what the script's caps say, so the number fits the adapter that was asked for.
        caps->AdapterOrdinal = adapter;
        return D3D_OK;
    }
    STDMETHOD_(HMONITOR, GetAdapterMonitor)(UINT adapter) override
    {
        Enter("GetAdapterMonitor", "%u", adapter);
        const Adapter *a = Find(adapter);
        return a ? a->monitor : nullptr;
    }
    // Declared only, as the body constructs a Device, which is not defined yet.
    STDMETHOD(CreateDevice)
    (UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags, D3DPRESENT_PARAMETERS *params,
     IDirect3DDevice9 **out) override;

    // Null for an adapter the script does not have. The pointer leads into the script's vector, so
    // it is used at once and not stored: resetting the script ends it.
    static const Adapter *Find(UINT adapter)
    {
        std::lock_guard<std::recursive_mutex> lock(G().mutex);
        return adapter < S().adapters.size() ? &S().adapters[adapter] : nullptr;
    }
};

// ---------------------------------------------------------------------------
// The device

// A method the device has no use for: logged, and answered with the result
// (D3D_OK for a setter or a draw, D3DERR_INVALIDCALL for a getter or creator).
#define FAKE_PLAIN(method, result, ...)                                                                                \
    STDMETHOD(method)(__VA_ARGS__) override                                                                            \
    {                                                                                                                  \
        return Plain(#method, result);                                                                                 \
    }

// Keeps the bindings and surfaces that a program can read back, and logs the rest. References
// follow Hold and Give: Hold counts what is bound, except the device's own surfaces, and Give
// counts everything handed to the program.
class Device : public Counted<IDirect3DDevice9>
{
public:
    // The parameters must have been through FillPresentParameters or be complete already, because
    // the implicit surfaces take their size and format straight from them.
    Device(Direct3D *d3d, UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags, const D3DPRESENT_PARAMETERS &params)
        : d3d_(d3d), present_(params)
    {
        // The device is itself in the set of living objects with itself as owner. It is not
        // counted as a default-pool object, since that flag stays false.
        device = this;
        // Keeps the interface alive for as long as the device; the destructor gives the reference
        // back.
        d3d_->AddRef();
        creation_.AdapterOrdinal = adapter;
        creation_.DeviceType = type;
        creation_.hFocusWindow = window;
        creation_.BehaviorFlags = flags;
        // One swap chain serves the device for its whole life. A reset renews the surfaces but not
        // this object.
        swapChain_ = new SwapChain(this, this);
        CreateImplicitSurfaces();
    }
    ~Device() override
    {
        // Has to run while the implicit surfaces still exist. Hold recognizes them by their
        // addresses and skips the release, which would otherwise go to the count of the device
        // that is being destroyed.
        Unbind();
        DestroyImplicitSurfaces();
        delete swapChain_;
        d3d_->Release();
        // What outlives the device answers GetDevice with an error.
        std::lock_guard<std::recursive_mutex> lock(G().mutex);
        // Runs after the bindings are released, so objects that died with them have already left
        // the set. Orphan changes only pointers and not the set, so the loop stays valid.
        for (Tracked *object : G().live)
        {
            if (object->device == this)
                object->Orphan();
        }
    }

    STDMETHOD(TestCooperativeLevel)() override
    {
        HRESULT hr = Enter("TestCooperativeLevel");
        if (hr != D3D_OK)
            return hr;
        // The scripted level is reported until the test changes it or a successful Reset sets it
        // to D3D_OK.
        hr = S().cooperativeLevel;
        return hr != D3D_OK ? Refuse(hr) : hr;
    }
    STDMETHOD_(UINT, GetAvailableTextureMem)() override
    {
        Enter("GetAvailableTextureMem");
        return S().availableTextureMem;
    }
    STDMETHOD(GetDirect3D)(IDirect3D9 **out) override
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        d3d_->AddRef();
        *out = d3d_;
        return D3D_OK;
    }
    STDMETHOD(GetDeviceCaps)(D3DCAPS9 *caps) override
    {
        HRESULT hr = Enter("GetDeviceCaps");
        if (hr != D3D_OK)
            return hr;
        const Adapter *a = Direct3D::Find(creation_.AdapterOrdinal);
        if (!a || !caps)
            return Refuse(D3DERR_INVALIDCALL);
        *caps = a->caps;
        caps->AdapterOrdinal = creation_.AdapterOrdinal;
        return D3D_OK;
    }
    STDMETHOD(GetDisplayMode)(UINT swapChain, D3DDISPLAYMODE *mode) override
    {
        const Adapter *a = Direct3D::Find(creation_.AdapterOrdinal);
        if (swapChain != 0 || !a || !mode)
            return D3DERR_INVALIDCALL;
        *mode = a->desktop;
        // In full screen the size and refresh rate come from the present parameters, while the
        // format remains the desktop's.
        if (!present_.Windowed)
        {
            mode->Width = present_.BackBufferWidth;
            mode->Height = present_.BackBufferHeight;
            mode->RefreshRate = present_.FullScreen_RefreshRateInHz;
        }
        return D3D_OK;
    }
    STDMETHOD(GetCreationParameters)(D3DDEVICE_CREATION_PARAMETERS *params) override
    {
        if (!params)
            return D3DERR_INVALIDCALL;
        *params = creation_;
        return D3D_OK;
    }
    STDMETHOD(GetSwapChain)(UINT index, IDirect3DSwapChain9 **out) override
    {
        HRESULT hr = Enter("GetSwapChain", "%u", index);
        if (out)
            *out = nullptr;
        if (hr != D3D_OK)
            return hr;
        if (index != 0 || !out)
            return Refuse(D3DERR_INVALIDCALL);
        // The program's reference counts on the device too, and it makes Reset fail until it is
        // released.
        swapChain_->AddRef();
        *out = swapChain_;
        return D3D_OK;
    }
    STDMETHOD_(UINT, GetNumberOfSwapChains)() override { return 1; }
    STDMETHOD(Reset)(D3DPRESENT_PARAMETERS *params) override
    {
        HRESULT hr = Enter("Reset");
        if (hr != D3D_OK)
            return hr;
        if (!params)
            return Refuse(D3DERR_INVALIDCALL);
        {
            std::lock_guard<std::recursive_mutex> lock(G().mutex);
            // Scripted results come before the device's own checks. After them a lost device
            // refuses, whereas D3DERR_DEVICENOTRESET lets the reset go on, as that is the state in
            // which Direct3D allows it.
            hr = PopResult(S().resetResults);
            if (hr == D3D_OK && S().cooperativeLevel == D3DERR_DEVICELOST)
                hr = D3DERR_DEVICELOST;
        }
        if (hr != D3D_OK)
            return Refuse(hr);
        // Must come before the count below: a default-pool texture the program has released may
        // live on only because it is bound, and unbinding lets it go. Otherwise it would block the
        // reset.
        Unbind();
        // Direct3D refuses to reset while the program keeps default-pool
        // objects or references to the device's own surfaces.
        if (DefaultPoolObjects() > 0 || ImplicitRefs() > 0)
        {
            // Only the device's own target and depth surface come back. The textures, buffers,
            // shaders and other targets stay unbound even though the reset was refused.
            Rebind();
            return Refuse(D3DERR_INVALIDCALL);
        }
        if (!MultisampleAccepted(params->MultiSampleType))
        {
            Rebind();
            return Refuse(D3DERR_INVALIDCALL);
        }
        // Done before the copies are taken, so the caller's structure, present_ and lastPresent
        // all hold the filled-in values.
        FillPresentParameters(params, creation_.hFocusWindow);
        present_ = *params;
        {
            std::lock_guard<std::recursive_mutex> lock(G().mutex);
            G().lastPresent = *params;
            // A successful reset ends the lost state, so Present and TestCooperativeLevel work
            // again without help from the test.
            S().cooperativeLevel = D3D_OK;
        }
        // The check above found no outside references to the old surfaces, so they can be deleted.
        // The new ones are built from the present_ that was just stored.
        DestroyImplicitSurfaces();
        CreateImplicitSurfaces();
        // An open scene does not survive a reset; BeginScene is accepted again at once.
        inScene_ = false;
        return D3D_OK;
    }
    STDMETHOD(Present)(const RECT *, const RECT *, HWND, const RGNDATA *) override
    {
        HRESULT hr = Enter("Present");
        if (hr != D3D_OK)
            return hr;
        {
            std::lock_guard<std::recursive_mutex> lock(G().mutex);
            // A queued result wins over the cooperative level, so a queued D3D_OK lets one frame
            // through on a lost device. With the queue empty, any level other than D3D_OK is
            // reported as D3DERR_DEVICELOST, including D3DERR_DEVICENOTRESET.
            if (!S().presentResults.empty())
                hr = PopResult(S().presentResults);
            else if (S().cooperativeLevel != D3D_OK)
                hr = D3DERR_DEVICELOST;
        }
        return hr != D3D_OK ? Refuse(hr) : hr;
    }
    STDMETHOD(GetBackBuffer)(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9 **out) override
    {
        HRESULT hr = Enter("GetBackBuffer", "%u %u", swapChain, index);
        if (out)
            *out = nullptr;
        if (hr != D3D_OK)
            return hr;
        if (swapChain != 0 || index != 0 || !out)
            return Refuse(D3DERR_INVALIDCALL);
        // Raises the back buffer's child count, which makes Reset fail until the caller releases
        // it.
        backBuffer_->AddRef();
        *out = backBuffer_;
        return D3D_OK;
    }
    STDMETHOD_(void, SetGammaRamp)(UINT swapChain, DWORD flags, const D3DGAMMARAMP *ramp) override
    {
        Enter("SetGammaRamp", "%u flags=0x%lx", swapChain, (unsigned long)flags);
        if (!ramp)
            return;
        std::lock_guard<std::recursive_mutex> lock(G().mutex);
        // Stored twice: per device for GetGammaRamp, and in the shared state so that a test can
        // read it without a device. A null ramp is logged and changes neither.
        gamma_ = *ramp;
        G().lastGamma = *ramp;
    }
    STDMETHOD_(void, GetGammaRamp)(UINT, D3DGAMMARAMP *ramp) override
    {
        if (ramp)
            *ramp = gamma_;
    }
    STDMETHOD(CreateTexture)
    (UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9 **out,
     HANDLE *) override
    {
        HRESULT hr = Enter("CreateTexture", "%ux%u levels=%u fmt=%d usage=0x%lx pool=%d", width, height, levels,
                           (int)format, (unsigned long)usage, (int)pool);
        if (out)
            *out = nullptr;
        if (hr != D3D_OK)
            return hr;
        // Render targets and depth textures must be in the default pool. D3DUSAGE_WRITEONLY is
        // masked out because the default rules have none for that bit, and a bit without a rule
        // makes FormatSupport fail.
        if (!out || width == 0 || height == 0 ||
            ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT) ||
            FAILED(FormatSupport(usage & ~D3DUSAGE_WRITEONLY, D3DRTYPE_TEXTURE, format)))
            return Refuse(D3DERR_INVALIDCALL);
        // Counts the levels down to 1x1: for 256x64 the larger side gives 9.
        UINT chain = 1;
        while ((std::max(width, height) >> chain) > 0)
            ++chain;
        // A count of 0 becomes the full chain. A count above the chain stays as it is and is
        // refused by the next test.
        if (levels == 0 || levels > chain)
            levels = levels == 0 ? chain : levels;
        if (levels > chain)
            return Refuse(D3DERR_INVALIDCALL);
        *out = new Texture(this, width, height, levels, usage, format, pool);
        return D3D_OK;
    }
    STDMETHOD(CreateVertexBuffer)
    (UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9 **out, HANDLE *) override
    {
        HRESULT hr = Enter("CreateVertexBuffer", "%u usage=0x%lx fvf=0x%lx pool=%d", length, (unsigned long)usage,
                           (unsigned long)fvf, (int)pool);
        D3DVERTEXBUFFER_DESC desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
        // The result of Enter is passed on instead of being tested here, so NewBuffer can clear
        // the output first and then return the failure.
        return NewBuffer<VertexBuffer>(hr, true, desc, out);
    }
    STDMETHOD(CreateIndexBuffer)
    (UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9 **out, HANDLE *) override
    {
        HRESULT hr = Enter("CreateIndexBuffer", "%u usage=0x%lx fmt=%d pool=%d", length, (unsigned long)usage,
                           (int)format, (int)pool);
        D3DINDEXBUFFER_DESC desc = {format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
        // An index buffer is valid in two formats only; anything else is refused after logging.
        return NewBuffer<IndexBuffer>(hr, format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32, desc, out);
    }
    STDMETHOD(CreateRenderTarget)
    (UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality, WINBOOL,
     IDirect3DSurface9 **out, HANDLE *) override
    {
        HRESULT hr = Enter("CreateRenderTarget", "%ux%u fmt=%d ms=%d", width, height, (int)format, (int)samples);
        return NewSurface(hr, width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, samples, quality, out);
    }
    STDMETHOD(CreateDepthStencilSurface)
    (UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality, WINBOOL,
     IDirect3DSurface9 **out, HANDLE *) override
    {
        HRESULT hr = Enter("CreateDepthStencilSurface", "%ux%u fmt=%d ms=%d", width, height, (int)format, (int)samples);
        return NewSurface(hr, width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, samples, quality, out);
    }
    STDMETHOD(CreateOffscreenPlainSurface)
    (UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9 **out, HANDLE *) override
    {
        HRESULT hr =
            Enter("CreateOffscreenPlainSurface", "%ux%u fmt=%d pool=%d", width, height, (int)format, (int)pool);
        // The pool is the caller's choice. In D3DPOOL_DEFAULT such a surface counts against a
        // later Reset, in another pool it does not.
        return NewSurface(hr, width, height, format, 0, pool, D3DMULTISAMPLE_NONE, 0, out);
    }
    STDMETHOD(SetRenderTarget)(DWORD index, IDirect3DSurface9 *surface) override
    {
        HRESULT hr = Enter("SetRenderTarget", "%lu%s", (unsigned long)index, surface ? "" : " null");
        if (hr != D3D_OK)
            return hr;
        // There are four target slots, and slot 0 cannot be emptied; slots 1 to 3 accept null.
        if (index >= 4 || (index == 0 && !surface))
            return Refuse(D3DERR_INVALIDCALL);
        Hold(renderTargets_[index], surface);
        return D3D_OK;
    }
    STDMETHOD(GetRenderTarget)(DWORD index, IDirect3DSurface9 **out) override
    {
        HRESULT hr = Enter("GetRenderTarget", "%lu", (unsigned long)index);
        if (out)
            *out = nullptr;
        if (hr != D3D_OK)
            return hr;
        if (index >= 4 || !out)
            return Refuse(D3DERR_INVALIDCALL);
        // An empty slot gives D3DERR_NOTFOUND, the default of Give, and marks the log line.
        // GetTexture differs: it answers D3D_OK with null.
        return Give(renderTargets_[index], out);
    }
    STDMETHOD(SetDepthStencilSurface)(IDirect3DSurface9 *surface) override
    {
        HRESULT hr = Enter("SetDepthStencilSurface", "%s", surface ? "set" : "null");
        if (hr != D3D_OK)
            return hr;
        Hold(depthStencil_, surface);
        return D3D_OK;
    }
    STDMETHOD(GetDepthStencilSurface)(IDirect3DSurface9 **out) override
    {
        HRESULT hr = Enter("GetDepthStencilSurface");
        if (out)
            *out = nullptr;
        if (hr != D3D_OK)
            return hr;
        if (!out)
            return Refuse(D3DERR_INVALIDCALL);
        return Give(depthStencil_, out);
    }
    // Scenes do not nest: a second BeginScene without EndScene is refused, and so is an EndScene
    // without a scene.
    STDMETHOD(BeginScene)() override { return Flip("BeginScene", inScene_, true); }
    STDMETHOD(EndScene)() override { return Flip("EndScene", inScene_, false); }
    STDMETHOD(Clear)(DWORD count, const D3DRECT *, DWORD flags, D3DCOLOR color, float, DWORD) override
    {
        return Enter("Clear", "%lu flags=0x%lx color=0x%08lx", (unsigned long)count, (unsigned long)flags,
                     (unsigned long)color);
    }
    STDMETHOD(SetRenderState)(D3DRENDERSTATETYPE state, DWORD value) override
    {
        return Enter("SetRenderState", "%d %lu", (int)state, (unsigned long)value);
    }
    STDMETHOD(SetSamplerState)(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        return Enter("SetSamplerState", "%lu %d %lu", (unsigned long)sampler, (int)type, (unsigned long)value);
    }
    STDMETHOD(SetTexture)(DWORD stage, IDirect3DBaseTexture9 *texture) override
    {
        HRESULT hr = Enter("SetTexture", "%lu%s", (unsigned long)stage, texture ? "" : " null");
        if (hr != D3D_OK)
            return hr;
        // Stages are not contiguous, so the stage number cannot be used as the index; see
        // TextureSlot for the mapping.
        int slot = TextureSlot(stage);
        if (slot < 0)
            return Refuse(D3DERR_INVALIDCALL);
        Hold(textures_[slot], texture);
        return D3D_OK;
    }
    STDMETHOD(GetTexture)(DWORD stage, IDirect3DBaseTexture9 **out) override
    {
        int slot = TextureSlot(stage);
        if (out)
            *out = nullptr;
        if (slot < 0 || !out)
            return D3DERR_INVALIDCALL;
        return Give(textures_[slot], out, D3D_OK);
    }
    STDMETHOD(SetStreamSource)(UINT stream, IDirect3DVertexBuffer9 *buffer, UINT offset, UINT stride) override
    {
        HRESULT hr = Enter("SetStreamSource", "%u%s %u %u", stream, buffer ? "" : " null", offset, stride);
        if (hr != D3D_OK)
            return hr;
        if (stream >= 16)
            return Refuse(D3DERR_INVALIDCALL);
        Hold(streams_[stream], buffer);
        // Remembered even when the buffer is null, so GetStreamSource returns the last values set.
        streamOffsets_[stream] = offset;
        streamStrides_[stream] = stride;
        return D3D_OK;
    }
    STDMETHOD(GetStreamSource)(UINT stream, IDirect3DVertexBuffer9 **out, UINT *offset, UINT *stride) override
    {
        if (out)
            *out = nullptr;
        if (stream >= 16 || !out || !offset || !stride)
            return D3DERR_INVALIDCALL;
        *offset = streamOffsets_[stream];
        *stride = streamStrides_[stream];
        return Give(streams_[stream], out, D3D_OK);
    }
    STDMETHOD(SetIndices)(IDirect3DIndexBuffer9 *buffer) override { return Bind("SetIndices", indices_, buffer); }
    STDMETHOD(GetIndices)(IDirect3DIndexBuffer9 **out) override { return Fetch(indices_, out); }
    STDMETHOD(CreateVertexDeclaration)(const D3DVERTEXELEMENT9 *elements, IDirect3DVertexDeclaration9 **out) override
    {
        return Make<VertexDeclaration>("CreateVertexDeclaration", elements, out);
    }
    STDMETHOD(SetVertexDeclaration)(IDirect3DVertexDeclaration9 *decl) override
    {
        return Bind("SetVertexDeclaration", declaration_, decl);
    }
    STDMETHOD(GetVertexDeclaration)(IDirect3DVertexDeclaration9 **out) override { return Fetch(declaration_, out); }
    STDMETHOD(CreateVertexShader)(const DWORD *code, IDirect3DVertexShader9 **out) override
    {
        return Make<Shader<IDirect3DVertexShader9>>("CreateVertexShader", code, out);
    }
    STDMETHOD(SetVertexShader)(IDirect3DVertexShader9 *shader) override
    {
        return Bind("SetVertexShader", vertexShader_, shader);
    }
    STDMETHOD(GetVertexShader)(IDirect3DVertexShader9 **out) override { return Fetch(vertexShader_, out); }
    STDMETHOD(CreatePixelShader)(const DWORD *code, IDirect3DPixelShader9 **out) override
    {
        return Make<Shader<IDirect3DPixelShader9>>("CreatePixelShader", code, out);
    }
    STDMETHOD(SetPixelShader)(IDirect3DPixelShader9 *shader) override
    {
        return Bind("SetPixelShader", pixelShader_, shader);
    }
    STDMETHOD(GetPixelShader)(IDirect3DPixelShader9 **out) override { return Fetch(pixelShader_, out); }
    STDMETHOD(CreateQuery)(D3DQUERYTYPE type, IDirect3DQuery9 **out) override
    {
        // A null output only asks whether the type is supported. It is logged with " support" at
        // the end and creates no object.
        HRESULT hr = Enter("CreateQuery", "%d%s", (int)type, out ? "" : " support");
        if (out)
            *out = nullptr;
        if (hr != D3D_OK)
            return hr;
        {
            std::lock_guard<std::recursive_mutex> lock(G().mutex);
            const std::vector<D3DQUERYTYPE> &types = S().queryTypes;
            // Applies to the support question and to real creation alike, so the two cannot
            // disagree unless the script changes between them.
            if (std::find(types.begin(), types.end(), type) == types.end())
                return Refuse(D3DERR_NOTAVAILABLE);
        }
        if (out)
            *out = new Query(this, type);
        return D3D_OK;
    }
    STDMETHOD_(void, SetCursorPosition)(int x, int y, DWORD) override { Enter("SetCursorPosition", "%d %d", x, y); }
    STDMETHOD_(WINBOOL, ShowCursor)(WINBOOL show) override
    {
        Enter("ShowCursor", "%d", (int)show);
        // The return value is the previous state, so a program can restore it.
        WINBOOL old = cursorShown_;
        cursorShown_ = show;
        return old;
    }
    STDMETHOD_(WINBOOL, GetSoftwareVertexProcessing)() override { return FALSE; }
    STDMETHOD_(float, GetNPatchMode)() override { return 0.0f; }
    FAKE_PLAIN(EvictManagedResources, D3D_OK)
    FAKE_PLAIN(SetCursorProperties, D3D_OK, UINT, UINT, IDirect3DSurface9 *)
    FAKE_PLAIN(CreateAdditionalSwapChain, D3DERR_INVALIDCALL, D3DPRESENT_PARAMETERS *, IDirect3DSwapChain9 **)
    FAKE_PLAIN(GetRasterStatus, D3DERR_INVALIDCALL, UINT, D3DRASTER_STATUS *)
    FAKE_PLAIN(SetDialogBoxMode, D3D_OK, WINBOOL)
    STDMETHOD(CreateVolumeTexture)
    (UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
     IDirect3DVolumeTexture9 **out, HANDLE *) override
    {
        HRESULT hr = Enter("CreateVolumeTexture", "%ux%ux%u levels=%u fmt=%d usage=0x%lx pool=%d", width, height, depth,
                           levels, (int)format, (unsigned long)usage, (int)pool);
        if (out)
            *out = nullptr;
        if (hr != D3D_OK)
            return hr;
        // The full chain is computed first, as the limit for the requested count; a request of 0
        // always passes it and is expanded further down.
        UINT chain = ChainLevels(width, height, depth, 0);
        // The default rules contain volume textures for usage 0 only, so any usage bit needs a
        // rule added by the test.
        if (!out || width == 0 || height == 0 || depth == 0 || levels > chain ||
            FAILED(FormatSupport(usage, D3DRTYPE_VOLUMETEXTURE, format)))
            return Refuse(D3DERR_INVALIDCALL);
        *out = new VolumeTexture(this, width, height, depth, ChainLevels(width, height, depth, levels), usage, format,
                                 pool);
        return D3D_OK;
    }
    STDMETHOD(CreateCubeTexture)
    (UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9 **out,
     HANDLE *) override
    {
        HRESULT hr = Enter("CreateCubeTexture", "%u levels=%u fmt=%d usage=0x%lx pool=%d", edge, levels, (int)format,
                           (unsigned long)usage, (int)pool);
        if (out)
            *out = nullptr;
        if (hr != D3D_OK)
            return hr;
        UINT chain = ChainLevels(edge, edge, 1, 0);
        // The default rules cover cube textures for plain use and as render targets; other usage
        // bits are refused unless the test adds rules.
        if (!out || edge == 0 || levels > chain || FAILED(FormatSupport(usage, D3DRTYPE_CUBETEXTURE, format)))
            return Refuse(D3DERR_INVALIDCALL);
        *out = new CubeTexture(this, edge, ChainLevels(edge, edge, 1, levels), usage, format, pool);
        return D3D_OK;
    }
    FAKE_PLAIN(UpdateSurface, D3D_OK, IDirect3DSurface9 *, const RECT *, IDirect3DSurface9 *, const POINT *)
    STDMETHOD(UpdateTexture)(IDirect3DBaseTexture9 *source, IDirect3DBaseTexture9 *destination) override
    {
        HRESULT hr = Enter("UpdateTexture");
        if (hr != D3D_OK)
            return hr;
        // No pixels are copied: the destination just remembers its source for UpdatedFrom. The
        // type test comes first because the cast is valid only for a Texture, and other kinds are
        // accepted without a record. The textures must come from this fake.
        if (source && destination && destination->GetType() == D3DRTYPE_TEXTURE)
            static_cast<Texture *>(static_cast<IDirect3DTexture9 *>(destination))->updatedFrom = source;
        return D3D_OK;
    }
    STDMETHOD(GetRenderTargetData)(IDirect3DSurface9 *target, IDirect3DSurface9 *copy) override
    {
        HRESULT hr = Enter("GetRenderTargetData");
        if (hr != D3D_OK)
            return hr;
        // The pixels go from target to copy, so the second surface is the one that changes. Size
        // and format must agree. Both casts rely on the surfaces having been made by this fake.
        if (!target || !copy || !static_cast<Surface *>(copy)->CopyPixelsFrom(*static_cast<Surface *>(target)))
            return Refuse(D3DERR_INVALIDCALL);
        return D3D_OK;
    }
    FAKE_PLAIN(GetFrontBufferData, D3DERR_INVALIDCALL, UINT, IDirect3DSurface9 *)
    FAKE_PLAIN(StretchRect, D3D_OK, IDirect3DSurface9 *, const RECT *, IDirect3DSurface9 *, const RECT *,
               D3DTEXTUREFILTERTYPE)
    FAKE_PLAIN(ColorFill, D3D_OK, IDirect3DSurface9 *, const RECT *, D3DCOLOR)
    FAKE_PLAIN(SetTransform, D3D_OK, D3DTRANSFORMSTATETYPE, const D3DMATRIX *)
    FAKE_PLAIN(GetTransform, D3DERR_INVALIDCALL, D3DTRANSFORMSTATETYPE, D3DMATRIX *)
    FAKE_PLAIN(MultiplyTransform, D3D_OK, D3DTRANSFORMSTATETYPE, const D3DMATRIX *)
    STDMETHOD(SetViewport)(const D3DVIEWPORT9 *viewport) override
    {
        if (!viewport)
            return Plain("SetViewport", D3DERR_INVALIDCALL);
        // A full-window viewport is logged as "SetViewport 0 0 640 480 0 1", with the depth range
        // last.
        return Enter("SetViewport", "%lu %lu %lu %lu %g %g", (unsigned long)viewport->X, (unsigned long)viewport->Y,
                     (unsigned long)viewport->Width, (unsigned long)viewport->Height, viewport->MinZ, viewport->MaxZ);
    }
    FAKE_PLAIN(GetViewport, D3DERR_INVALIDCALL, D3DVIEWPORT9 *)
    FAKE_PLAIN(SetMaterial, D3D_OK, const D3DMATERIAL9 *)
    FAKE_PLAIN(GetMaterial, D3DERR_INVALIDCALL, D3DMATERIAL9 *)
    FAKE_PLAIN(SetLight, D3D_OK, DWORD, const D3DLIGHT9 *)
    FAKE_PLAIN(GetLight, D3DERR_INVALIDCALL, DWORD, D3DLIGHT9 *)
    FAKE_PLAIN(LightEnable, D3D_OK, DWORD, WINBOOL)
    FAKE_PLAIN(GetLightEnable, D3DERR_INVALIDCALL, DWORD, WINBOOL *)
    FAKE_PLAIN(SetClipPlane, D3D_OK, DWORD, const float *)
    FAKE_PLAIN(GetClipPlane, D3DERR_INVALIDCALL, DWORD, float *)
    FAKE_PLAIN(GetRenderState, D3DERR_INVALIDCALL, D3DRENDERSTATETYPE, DWORD *)
    FAKE_PLAIN(CreateStateBlock, D3DERR_INVALIDCALL, D3DSTATEBLOCKTYPE, IDirect3DStateBlock9 **)
    FAKE_PLAIN(BeginStateBlock, D3D_OK)
    FAKE_PLAIN(EndStateBlock, D3DERR_INVALIDCALL, IDirect3DStateBlock9 **)
    FAKE_PLAIN(SetClipStatus, D3D_OK, const D3DCLIPSTATUS9 *)
    FAKE_PLAIN(GetClipStatus, D3DERR_INVALIDCALL, D3DCLIPSTATUS9 *)
    FAKE_PLAIN(GetTextureStageState, D3DERR_INVALIDCALL, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD *)
    FAKE_PLAIN(SetTextureStageState, D3D_OK, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD)
    FAKE_PLAIN(GetSamplerState, D3DERR_INVALIDCALL, DWORD, D3DSAMPLERSTATETYPE, DWORD *)
    FAKE_PLAIN(ValidateDevice, D3DERR_INVALIDCALL, DWORD *)
    FAKE_PLAIN(SetPaletteEntries, D3D_OK, UINT, const PALETTEENTRY *)
    FAKE_PLAIN(GetPaletteEntries, D3DERR_INVALIDCALL, UINT, PALETTEENTRY *)
    FAKE_PLAIN(SetCurrentTexturePalette, D3D_OK, UINT)
    FAKE_PLAIN(GetCurrentTexturePalette, D3DERR_INVALIDCALL, UINT *)
    FAKE_PLAIN(SetScissorRect, D3D_OK, const RECT *)
    FAKE_PLAIN(GetScissorRect, D3DERR_INVALIDCALL, RECT *)
    FAKE_PLAIN(SetSoftwareVertexProcessing, D3D_OK, WINBOOL)
    FAKE_PLAIN(SetNPatchMode, D3D_OK, float)
    FAKE_PLAIN(DrawPrimitive, D3D_OK, D3DPRIMITIVETYPE, UINT, UINT)
    // Its arguments: type, base vertex, min index, vertex count, start index, primitive count.
    STDMETHOD(DrawIndexedPrimitive)(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT vertexCount,
                                    UINT startIndex, UINT primitiveCount) override
    {
        // The base vertex is the one signed number among the counts and offsets, so it may appear
        // as negative in the log.
        return Enter("DrawIndexedPrimitive", "%d %d %u %u %u %u", (int)type, baseVertex, minIndex, vertexCount,
                     startIndex, primitiveCount);
    }
    FAKE_PLAIN(DrawPrimitiveUP, D3D_OK, D3DPRIMITIVETYPE, UINT, const void *, UINT)
    FAKE_PLAIN(DrawIndexedPrimitiveUP, D3D_OK, D3DPRIMITIVETYPE, UINT, UINT, UINT, const void *, D3DFORMAT,
               const void *, UINT)
    FAKE_PLAIN(ProcessVertices, D3D_OK, UINT, UINT, UINT, IDirect3DVertexBuffer9 *, IDirect3DVertexDeclaration9 *,
               DWORD)
    FAKE_PLAIN(SetFVF, D3D_OK, DWORD)
    FAKE_PLAIN(GetFVF, D3DERR_INVALIDCALL, DWORD *)
    FAKE_PLAIN(SetVertexShaderConstantF, D3D_OK, UINT, const float *, UINT)
    FAKE_PLAIN(GetVertexShaderConstantF, D3DERR_INVALIDCALL, UINT, float *, UINT)
    FAKE_PLAIN(SetVertexShaderConstantI, D3D_OK, UINT, const int *, UINT)
    FAKE_PLAIN(GetVertexShaderConstantI, D3DERR_INVALIDCALL, UINT, int *, UINT)
    FAKE_PLAIN(SetVertexShaderConstantB, D3D_OK, UINT, const WINBOOL *, UINT)
    FAKE_PLAIN(GetVertexShaderConstantB, D3DERR_INVALIDCALL, UINT, WINBOOL *, UINT)
    FAKE_PLAIN(SetStreamSourceFreq, D3D_OK, UINT, UINT)
    FAKE_PLAIN(GetStreamSourceFreq, D3DERR_INVALIDCALL, UINT, UINT *)
    FAKE_PLAIN(SetPixelShaderConstantF, D3D_OK, UINT, const float *, UINT)
    FAKE_PLAIN(GetPixelShaderConstantF, D3DERR_INVALIDCALL, UINT, float *, UINT)
    FAKE_PLAIN(SetPixelShaderConstantI, D3D_OK, UINT, const int *, UINT)
    FAKE_PLAIN(GetPixelShaderConstantI, D3DERR_INVALIDCALL, UINT, int *, UINT)
    FAKE_PLAIN(SetPixelShaderConstantB, D3D_OK, UINT, const WINBOOL *, UINT)
    FAKE_PLAIN(GetPixelShaderConstantB, D3DERR_INVALIDCALL, UINT, WINBOOL *, UINT)
    FAKE_PLAIN(DrawRectPatch, D3D_OK, UINT, const float *, const D3DRECTPATCH_INFO *)
    FAKE_PLAIN(DrawTriPatch, D3D_OK, UINT, const float *, const D3DTRIPATCH_INFO *)
    FAKE_PLAIN(DeletePatch, D3D_OK, UINT)

    // The swap chain's view of the device.
    HRESULT PresentFromSwapChain() { return Present(nullptr, nullptr, nullptr, nullptr); }
    // Goes through the public method, so the log shows "GetBackBuffer 0 0" and an injected failure
    // for that name applies here too.
    HRESULT BackBuffer(IDirect3DSurface9 **out) { return GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, out); }
    const D3DPRESENT_PARAMETERS &PresentParameters() const { return present_; }

    // Fills what Direct3D fills in itself: a window's size, one back buffer.
    static void FillPresentParameters(D3DPRESENT_PARAMETERS *params, HWND focus)
    {
        // Writes into the caller's structure, so the program sees the values that were chosen.
        if (params->BackBufferCount == 0)
            params->BackBufferCount = 1;
        if (params->Windowed && (params->BackBufferWidth == 0 || params->BackBufferHeight == 0))
        {
            // The size used when there is no real window to measure, as in tests that run without
            // one.
            RECT client = {0, 0, 640, 480};
            // The device window takes precedence; the focus window is the substitute.
            HWND window = params->hDeviceWindow ? params->hDeviceWindow : focus;
            if (window && IsWindow(window))
                GetClientRect(window, &client);
            // Only a side given as 0 is filled. A request of 800x0 in a window of 640x480 becomes
            // 800x480. At least 1 is used, because a window can have an empty client area.
            if (params->BackBufferWidth == 0)
                params->BackBufferWidth = (UINT)std::max(1L, client.right - client.left);
            if (params->BackBufferHeight == 0)
                params->BackBufferHeight = (UINT)std::max(1L, client.bottom - client.top);
        }
        if (params->BackBufferFormat == D3DFMT_UNKNOWN)
            params->BackBufferFormat = D3DFMT_X8R8G8B8;
    }

private:
    // An injected failure comes before the fixed answer. A fixed error is added to the log line by
    // Refuse, so it looks the same as one from a full method.
    HRESULT Plain(const char *method, HRESULT result)
    {
        HRESULT hr = Enter(method);
        if (hr != D3D_OK)
            return hr;
        return result == D3D_OK ? result : Refuse(result);
    }

    template <class Made, class Desc, class Out>
    HRESULT NewBuffer(HRESULT entered, bool valid, const Desc &desc, Out **out)
    {
        // The output is cleared before the caller's Enter result is returned, so all failures
        // leave null behind.
        if (out)
            *out = nullptr;
        if (entered != D3D_OK)
            return entered;
        // Size is the byte length in both description types, and an empty buffer is refused.
        if (!out || !valid || desc.Size == 0)
            return Refuse(D3DERR_INVALIDCALL);
        *out = new Made(this, desc);
        return D3D_OK;
    }

    HRESULT NewSurface(HRESULT entered, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                       D3DMULTISAMPLE_TYPE samples, DWORD quality, IDirect3DSurface9 **out)
    {
        if (out)
            *out = nullptr;
        if (entered != D3D_OK)
            return entered;
        // The quality is tested only for multisampled surfaces and must be below the number of
        // levels; with one level only quality 0 passes. The format needs rules for surfaces, not
        // for textures.
        if (!out || width == 0 || height == 0 || !MultisampleAccepted(samples) ||
            (samples != D3DMULTISAMPLE_NONE && quality >= S().multisampleQualityLevels) ||
            FAILED(FormatSupport(usage, D3DRTYPE_SURFACE, format)))
            return Refuse(D3DERR_INVALIDCALL);
        *out = new Surface(this, nullptr, SurfaceDesc(width, height, format, usage, pool, samples, quality));
        return D3D_OK;
    }

    static int TextureSlot(DWORD stage)
    {
        // Stages 0 to 15 keep their numbers, and the four vertex samplers, 257 to 260, become
        // slots 16 to 19. Stage 256 and anything else gives -1. The 20 slots match the size of
        // textures_.
        if (stage < 16)
            return (int)stage;
        if (stage >= D3DVERTEXTEXTURESAMPLER0 && stage <= D3DVERTEXTEXTURESAMPLER3)
            return 16 + (int)(stage - D3DVERTEXTEXTURESAMPLER0);
        return -1;
    }

    // The device holds a reference to what is bound to it, but not to its own
    // surfaces (which would keep it alive forever).
    bool Mine(IUnknown *object) const
    {
        // Without an automatic depth surface null would compare equal here, so Hold tests for null
        // before it asks.
        return object == backBuffer_ || object == autoDepthStencil_ || object == swapChain_;
    }
    template <class T> void Hold(T *&slot, T *value)
    {
        // The new object gains its reference before the old one loses its own. In the other order,
        // binding the same object again could delete it when the slot held the last reference.
        if (value && !Mine(value))
            value->AddRef();
        // Compares addresses with the current implicit surfaces, so those must not be deleted
        // while a slot still points at them.
        if (slot && !Mine(slot))
            slot->Release();
        slot = value;
    }
    // A state object bound through "Set...": logged as set or null.
    template <class T> HRESULT Bind(const char *method, T *&slot, T *value)
    {
        // After an injected failure the old object stays bound.
        HRESULT hr = Enter(method, "%s", value ? "set" : "null");
        if (hr == D3D_OK)
            Hold(slot, value);
        return hr;
    }
    // "Get..." of a state object: null when none is bound.
    template <class T> HRESULT Fetch(T *bound, T **out)
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        return Give(bound, out, D3D_OK);
    }
    // A declaration or shader made from what the caller hands in.
    template <class Object, class Source, class Out> HRESULT Make(const char *method, const Source *source, Out **out)
    {
        HRESULT hr = Enter(method);
        if (out)
            *out = nullptr;
        if (hr != D3D_OK)
            return hr;
        // The object's constructor copies the elements or tokens, so the caller may free the
        // source once this returns.
        if (!source || !out)
            return Refuse(D3DERR_INVALIDCALL);
        *out = new Object(this, source);
        return D3D_OK;
    }
    template <class T, class Out> HRESULT Give(T *bound, Out **out, HRESULT whenNone = D3DERR_NOTFOUND)
    {
        *out = bound;
        // An empty slot is an error for some getters and a plain null for others; whenNone
        // chooses. Only the error is added to the log line, so getters that log nothing must pass
        // D3D_OK.
        if (!bound)
            return whenNone == D3D_OK ? D3D_OK : Refuse(whenNone);
        // The device's own surfaces are counted here too, unlike in Hold, because this reference
        // belongs to the program, which will release it.
        bound->AddRef();
        return D3D_OK;
    }

    // Empties every slot, including those that hold the device's own surfaces. The casts of
    // nullptr are needed so that the template can deduce its type.
    void Unbind()
    {
        for (IDirect3DSurface9 *&target : renderTargets_)
            Hold(target, (IDirect3DSurface9 *)nullptr);
        Hold(depthStencil_, (IDirect3DSurface9 *)nullptr);
        for (IDirect3DBaseTexture9 *&texture : textures_)
            Hold(texture, (IDirect3DBaseTexture9 *)nullptr);
        for (IDirect3DVertexBuffer9 *&stream : streams_)
            Hold(stream, (IDirect3DVertexBuffer9 *)nullptr);
        Hold(indices_, (IDirect3DIndexBuffer9 *)nullptr);
        Hold(declaration_, (IDirect3DVertexDeclaration9 *)nullptr);
        Hold(vertexShader_, (IDirect3DVertexShader9 *)nullptr);
        Hold(pixelShader_, (IDirect3DPixelShader9 *)nullptr);
    }
    // Restores the bindings of a new device: the back buffer as target 0 and the automatic depth
    // surface, or none if there is none.
    void Rebind()
    {
        Hold(renderTargets_[0], (IDirect3DSurface9 *)backBuffer_);
        Hold(depthStencil_, (IDirect3DSurface9 *)autoDepthStencil_);
    }

    void CreateImplicitSurfaces()
    {
        // Reads present_, which must be up to date. The device is the container, so references to
        // these surfaces keep the device alive and show up in ImplicitRefs.
        backBuffer_ = new Surface(this, this,
                                  SurfaceDesc(present_.BackBufferWidth, present_.BackBufferHeight,
                                              present_.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                              present_.MultiSampleType, present_.MultiSampleQuality));
        if (present_.EnableAutoDepthStencil)
            autoDepthStencil_ =
                new Surface(this, this,
                            SurfaceDesc(present_.BackBufferWidth, present_.BackBufferHeight,
                                        present_.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                                        present_.MultiSampleType, present_.MultiSampleQuality));
        // Has to wait until both surfaces exist, since it binds them.
        Rebind();
    }
    void DestroyImplicitSurfaces()
    {
        // The slots are emptied before the deletes, so they do not point at freed surfaces. Both
        // callers have run Unbind before, which also covers targets 1 to 3.
        Hold(renderTargets_[0], (IDirect3DSurface9 *)nullptr);
        Hold(depthStencil_, (IDirect3DSurface9 *)nullptr);
        delete backBuffer_;
        delete autoDepthStencil_;
        backBuffer_ = nullptr;
        // Cleared because the next parameters may ask for no depth surface, and
        // CreateImplicitSurfaces then leaves this pointer alone.
        autoDepthStencil_ = nullptr;
    }

    // Counts the default-pool resources that still belong to this device; those of another device
    // do not block its reset. Texture levels are not in the set, so a texture counts once.
    int DefaultPoolObjects() const
    {
        std::lock_guard<std::recursive_mutex> lock(G().mutex);
        int count = 0;
        for (Tracked *object : G().live)
        {
            if (object->device == this && object->defaultPoolResource)
                ++count;
        }
        return count;
    }
    // Hold adds no reference for the device's own surfaces, so anything counted here is held by
    // the program.
    LONG ImplicitRefs() const
    {
        return backBuffer_->ChildRefs() + (autoDepthStencil_ ? autoDepthStencil_->ChildRefs() : 0) +
               swapChain_->ChildRefs();
    }

    Direct3D *d3d_;
    // The parameters in force, with the blanks filled in. Reset replaces them only after all its
    // checks have passed.
    D3DPRESENT_PARAMETERS present_;
    D3DDEVICE_CREATION_PARAMETERS creation_ = {};
    SwapChain *swapChain_ = nullptr;
    Surface *backBuffer_ = nullptr;
    Surface *autoDepthStencil_ = nullptr;
    // Like the slots below, these hold a reference to what is bound unless it belongs to the
    // device, and they are changed through Hold alone.
    IDirect3DSurface9 *renderTargets_[4] = {};
    IDirect3DSurface9 *depthStencil_ = nullptr;
    // 16 pixel samplers followed by 4 vertex samplers, indexed by TextureSlot.
    IDirect3DBaseTexture9 *textures_[20] = {};
    IDirect3DVertexBuffer9 *streams_[16] = {};
    UINT streamOffsets_[16] = {};
    UINT streamStrides_[16] = {};
    IDirect3DIndexBuffer9 *indices_ = nullptr;
    IDirect3DVertexDeclaration9 *declaration_ = nullptr;
    IDirect3DVertexShader9 *vertexShader_ = nullptr;
    IDirect3DPixelShader9 *pixelShader_ = nullptr;
    // Reads as zeros until the program sets a ramp; it is not filled with an identity ramp.
    D3DGAMMARAMP gamma_ = {};
    bool inScene_ = false;
    WINBOOL cursorShown_ = FALSE;
};
#undef FAKE_PLAIN

// A resource whose device is gone gives null and D3DERR_INVALIDCALL. On success the caller owns a
// new reference to the device and must release it.
HRESULT GiveDevice(Device *device, IDirect3DDevice9 **out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = device;
    if (!device)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    return D3D_OK;
}

HRESULT SwapChain::Present(const RECT *, const RECT *, HWND, const RGNDATA *, DWORD)
{
    // Shares the device's scripted results and is logged as a plain "Present", so the log does not
    // tell the two ways apart.
    return device->PresentFromSwapChain();
}

HRESULT SwapChain::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9 **out)
{
    if (out)
        *out = nullptr;
    if (index != 0 || !out)
        return D3DERR_INVALIDCALL;
    // The returned surface is the device's back buffer itself, so its reference is part of what
    // Reset checks.
    return device->BackBuffer(out);
}

HRESULT SwapChain::GetDisplayMode(D3DDISPLAYMODE *mode)
{
    return device->GetDisplayMode(0, mode);
}

HRESULT SwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS *params)
{
    if (!params)
        return D3DERR_INVALIDCALL;
    *params = device->PresentParameters();
    return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags, D3DPRESENT_PARAMETERS *params,
                               IDirect3DDevice9 **out)
{
    HRESULT hr = Enter("CreateDevice", "%u", adapter);
    if (out)
        *out = nullptr;
    if (hr != D3D_OK)
        return hr;
    // Also guarantees that the adapter number is a valid index for the script access below.
    if (!Find(adapter) || !params || !out)
        return Refuse(D3DERR_INVALIDCALL);
    {
        std::lock_guard<std::recursive_mutex> lock(G().mutex);
        // Stored before the outcome is decided, so a test can inspect the parameters of an attempt
        // that a scripted result or the multisample check then refused.
        G().lastPresent = *params;
        G().lastBehavior = flags;
        // The adapter's own queue is used while it has entries, and the shared one after that. One
        // adapter can thus fail its first attempts while another succeeds at once.
        hr = PopResult(S().adapters[adapter].createDeviceResults.empty() ? S().createDeviceResults
                                                                         : S().adapters[adapter].createDeviceResults);
    }
    if (hr != D3D_OK)
        return Refuse(hr);
    if (!MultisampleAccepted(params->MultiSampleType) ||
        (params->MultiSampleType != D3DMULTISAMPLE_NONE && params->MultiSampleQuality >= S().multisampleQualityLevels))
        return Refuse(D3DERR_INVALIDCALL);
    // Fills the caller's structure, as Direct3D does, and must precede the Device constructor,
    // which builds its surfaces from these values.
    Device::FillPresentParameters(params, window);
    {
        std::lock_guard<std::recursive_mutex> lock(G().mutex);
        G().lastPresent = *params;
    }
    *out = new Device(this, adapter, type, window, flags, *params);
    return D3D_OK;
}

// Format names of the default table.
struct FormatName
{
    // Has to match the words in the format groups exactly, because DefaultFormatRules compares
    // them as text.
    const char *name;
    D3DFORMAT format;
};
// Makes the text and the constant from the same word, so they cannot differ: DXT1 gives "DXT1" and
// D3DFMT_DXT1.
#define FAKE_FMT(name)                                                                                                 \
    {                                                                                                                  \
#name, D3DFMT_##name                                                                                           \
    }
// Takes four one-letter strings. They are joined into a name such as "FOURCC_INTZ", and their
// first characters form the code.
#define FAKE_FOURCC(a, b, c, d)                                                                                        \
    {                                                                                                                  \
        "FOURCC_" a b c d, (D3DFORMAT)MAKEFOURCC(a[0], b[0], c[0], d[0])                                               \
    }
// A word in the groups below that has no entry here produces no rule and no error, so a new format
// must be added to both tables.
const FormatName kFormatNames[] = {
    FAKE_FMT(A8R8G8B8),
    FAKE_FMT(X8R8G8B8),
    FAKE_FMT(R5G6B5),
    FAKE_FMT(X1R5G5B5),
    FAKE_FMT(A1R5G5B5),
    FAKE_FMT(A4R4G4B4),
    FAKE_FMT(A2R10G10B10),
    FAKE_FMT(A2B10G10R10),
    FAKE_FMT(A8B8G8R8),
    FAKE_FMT(X8B8G8R8),
    FAKE_FMT(R8G8B8),
    FAKE_FMT(A16B16G16R16F),
    FAKE_FMT(A32B32G32R32F),
    FAKE_FMT(R32F),
    FAKE_FMT(R16F),
    FAKE_FMT(G16R16F),
    FAKE_FMT(G32R32F),
    FAKE_FMT(G16R16),
    FAKE_FMT(A16B16G16R16),
    FAKE_FMT(L8),
    FAKE_FMT(A8),
    FAKE_FMT(A8L8),
    FAKE_FMT(L16),
    FAKE_FMT(V8U8),
    FAKE_FMT(Q8W8V8U8),
    FAKE_FMT(DXT1),
    FAKE_FMT(DXT2),
    FAKE_FMT(DXT3),
    FAKE_FMT(DXT4),
    FAKE_FMT(DXT5),
    FAKE_FMT(D24S8),
    FAKE_FMT(D24X8),
    FAKE_FMT(D16),
    FAKE_FMT(D24FS8),
    FAKE_FMT(D16_LOCKABLE),
    FAKE_FMT(D32F_LOCKABLE),
    FAKE_FOURCC("I", "N", "T", "Z"),
    FAKE_FOURCC("N", "U", "L", "L"),
    FAKE_FOURCC("A", "T", "O", "C"),
    FAKE_FOURCC("A", "T", "I", "1"),
    FAKE_FOURCC("A", "T", "I", "2"),
    FAKE_FOURCC("R", "E", "S", "Z"),
    FAKE_FOURCC("I", "N", "S", "T"),
};
#undef FAKE_FMT
#undef FAKE_FOURCC

// What CheckDeviceFormat accepted here, per usage bit and resource type; a
// name with "/NOAUTOGEN" is accepted with D3DOK_NOAUTOGEN. 'SSAA', 'DF16',
// 'DF24', 'RAWZ', 'NVDB', D32 and D15S1 are refused everywhere.
struct FormatGroup
{
    // Either 0 or a single usage bit. FormatSupport asks for one bit at a time, so a combination
    // would not be found.
    DWORD usage;
    D3DRESOURCETYPE rtype;
    // Words separated by spaces, each one a name from kFormatNames, with the optional suffix
    // described above.
    const char *formats;
};
// The space at the end matters: lists are joined as adjacent string literals, and without it the
// last name would run into the first of the next list.
#define FAKE_PLAIN_TEXTURE_FORMATS                                                                                     \
    "A8R8G8B8 X8R8G8B8 R5G6B5 X1R5G5B5 A1R5G5B5 A4R4G4B4 A2R10G10B10 A2B10G10R10 A8B8G8R8 X8B8G8R8 "                   \
    "A16B16G16R16F A32B32G32R32F R32F R16F G16R16F G32R32F G16R16 A16B16G16R16 L8 A8 A8L8 L16 V8U8 Q8W8V8U8 "          \
    "DXT1 DXT2 DXT3 DXT4 DXT5 "
// Ends in a space as well, for the lists that follow it in the combined macros.
#define FAKE_DEPTH_FORMATS "D24S8 D24X8 D16 D24FS8 D16_LOCKABLE D32F_LOCKABLE FOURCC_INTZ "
// Has no space at the end, so an addition must bring its own, as " R8G8B8" does below.
#define FAKE_TARGET_FORMATS                                                                                            \
    "A8R8G8B8 X8R8G8B8 R5G6B5 X1R5G5B5 A2R10G10B10 A2B10G10R10 A8B8G8R8 A16B16G16R16F A32B32G32R32F R32F "             \
    "R16F G16R16F G32R32F G16R16 A16B16G16R16 L8 A8 V8U8 Q8W8V8U8 FOURCC_NULL FOURCC_RESZ"
#define FAKE_ANY_FORMATS                                                                                               \
    FAKE_PLAIN_TEXTURE_FORMATS FAKE_DEPTH_FORMATS "FOURCC_NULL FOURCC_ATOC FOURCC_ATI1 FOURCC_ATI2 FOURCC_RESZ "       \
                                                  "FOURCC_INST"
#define FAKE_FILTER_FORMATS FAKE_PLAIN_TEXTURE_FORMATS FAKE_DEPTH_FORMATS "FOURCC_ATI1 FOURCC_ATI2"
// One row per pair of usage and resource type, turned into single rules by DefaultFormatRules.
// R8G8B8 appears for surfaces only, so a texture in that format is refused by default.
const FormatGroup kFormatGroups[] = {
    {0, D3DRTYPE_TEXTURE, FAKE_ANY_FORMATS},
    {0, D3DRTYPE_CUBETEXTURE, FAKE_ANY_FORMATS},
    {0, D3DRTYPE_SURFACE, FAKE_ANY_FORMATS " R8G8B8"},
    {0, D3DRTYPE_VOLUMETEXTURE, FAKE_PLAIN_TEXTURE_FORMATS "FOURCC_NULL FOURCC_ATOC FOURCC_RESZ FOURCC_INST"},
    {D3DUSAGE_DYNAMIC, D3DRTYPE_TEXTURE, FAKE_ANY_FORMATS},
    {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, FAKE_TARGET_FORMATS},
    {D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE, FAKE_TARGET_FORMATS},
    {D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, FAKE_TARGET_FORMATS " R8G8B8"},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, FAKE_DEPTH_FORMATS},
    {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, FAKE_DEPTH_FORMATS},
    {D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, FAKE_FILTER_FORMATS},
    {D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, FAKE_FILTER_FORMATS},
    {D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, FAKE_FILTER_FORMATS},
    {D3DUSAGE_QUERY_SRGBREAD, D3DRTYPE_TEXTURE, "A8R8G8B8 X8R8G8B8 R5G6B5 A4R4G4B4 A8B8G8R8 DXT1 DXT2 DXT3 DXT4 DXT5"},
    {D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE,
     "A8R8G8B8 X8R8G8B8 R5G6B5 X1R5G5B5 A1R5G5B5/NOAUTOGEN A4R4G4B4/NOAUTOGEN A2R10G10B10 A2B10G10R10 A8B8G8R8 "
     "X8B8G8R8/NOAUTOGEN A16B16G16R16F A32B32G32R32F R32F R16F G16R16F G32R32F G16R16 A16B16G16R16 L8 A8 "
     "A8L8/NOAUTOGEN L16/NOAUTOGEN V8U8 Q8W8V8U8 DXT1/NOAUTOGEN DXT2/NOAUTOGEN DXT3/NOAUTOGEN DXT4/NOAUTOGEN "
     "DXT5/NOAUTOGEN D24S8/NOAUTOGEN D24X8/NOAUTOGEN D16/NOAUTOGEN D24FS8/NOAUTOGEN D16_LOCKABLE/NOAUTOGEN "
     "D32F_LOCKABLE/NOAUTOGEN FOURCC_INTZ/NOAUTOGEN FOURCC_NULL/NOAUTOGEN FOURCC_ATOC/NOAUTOGEN "
     "FOURCC_ATI1/NOAUTOGEN FOURCC_ATI2/NOAUTOGEN FOURCC_RESZ/NOAUTOGEN FOURCC_INST/NOAUTOGEN"},
};
#undef FAKE_PLAIN_TEXTURE_FORMATS
#undef FAKE_DEPTH_FORMATS
#undef FAKE_TARGET_FORMATS
#undef FAKE_ANY_FORMATS
#undef FAKE_FILTER_FORMATS
}   // namespace

// ---------------------------------------------------------------------------
// The script and the log

D3DCAPS9 DefaultCaps()
{
    // Fields that are not assigned below stay zero. A test that needs other limits changes the
    // copy held by an adapter in the script, and GetDeviceCaps replaces the adapter number in its
    // answer.
    D3DCAPS9 c = {};
    c.DeviceType = D3DDEVTYPE_HAL;
    c.AdapterOrdinal = 0;
    c.Caps = 0x0;
    c.Caps2 = 0x60020000;
    c.Caps3 = 0x320;
    c.PresentationIntervals = 0x80000001;
    c.CursorCaps = 0x3;
    c.DevCaps = 0x19aff0;
    c.PrimitiveMiscCaps = 0x2ecff2;
    c.RasterCaps = 0x7332191;
    c.ZCmpCaps = 0xff;
    c.SrcBlendCaps = 0x3fff;
    c.DestBlendCaps = 0x27ff;
    c.AlphaCmpCaps = 0xff;
    c.ShadeCaps = 0x84208;
    c.TextureCaps = 0x1ec85;
    c.TextureFilterCaps = 0x7030700;
    c.CubeTextureFilterCaps = 0x7030700;
    c.VolumeTextureFilterCaps = 0x3030300;
    c.TextureAddressCaps = 0x3f;
    c.VolumeTextureAddressCaps = 0x3f;
    c.LineCaps = 0x1f;
    // The size limits are reported but not enforced: CreateTexture does not compare a request with
    // them.
    c.MaxTextureWidth = 0x4000;
    c.MaxTextureHeight = 0x4000;
    c.MaxVolumeExtent = 0x800;
    c.MaxTextureRepeat = 0x8000;
    c.MaxTextureAspectRatio = 0x4000;
    c.MaxAnisotropy = 0x10;
    c.MaxVertexW = 1e+10f;
    c.GuardBandLeft = -32768.0f;
    c.GuardBandTop = -32768.0f;
    c.GuardBandRight = 32768.0f;
    c.GuardBandBottom = 32768.0f;
    c.ExtentsAdjust = 0.0f;
    c.StencilCaps = 0x1ff;
    c.FVFCaps = 0x100008;
    c.TextureOpCaps = 0x3feffff;
    c.MaxTextureBlendStages = 0x8;
    c.MaxSimultaneousTextures = 0x8;
    c.VertexProcessingCaps = 0x13b;
    c.MaxActiveLights = 0x8;
    c.MaxUserClipPlanes = 0x8;
    c.MaxVertexBlendMatrices = 0x4;
    c.MaxVertexBlendMatrixIndex = 0x0;
    c.MaxPointSize = 255.0f;
    c.MaxPrimitiveCount = 0x555555;
    c.MaxVertexIndex = 0xffffff;
    // Equal to the 16 stream slots that Device keeps; a larger value would promise streams that
    // SetStreamSource refuses.
    c.MaxStreams = 0x10;
    c.MaxStreamStride = 0x400;
    c.VertexShaderVersion = 0xfffe0300;
    c.MaxVertexShaderConst = 0x100;
    c.PixelShaderVersion = 0xffff0300;
    c.PixelShader1xMaxValue = 3.40282347e+38f;
    c.DevCaps2 = 0x51;
    c.MaxNpatchTessellationLevel = 0.0f;
    c.Reserved5 = 0x0;
    c.MasterAdapterOrdinal = 0x0;
    c.AdapterOrdinalInGroup = 0x0;
    c.NumberOfAdaptersInGroup = 0x1;
    c.DeclTypes = 0x30f;
    // Agrees with the four render target slots of Device, and has to change together with them.
    c.NumSimultaneousRTs = 0x4;
    c.StretchRectFilterCaps = 0x3000300;
    c.VS20Caps.Caps = 0x1;
    c.VS20Caps.DynamicFlowControlDepth = 0x18;
    c.VS20Caps.NumTemps = 0x20;
    c.VS20Caps.StaticFlowControlDepth = 0x4;
    c.PS20Caps.Caps = 0x1f;
    c.PS20Caps.DynamicFlowControlDepth = 0x18;
    c.PS20Caps.NumTemps = 0x20;
    c.PS20Caps.StaticFlowControlDepth = 0x4;
    c.PS20Caps.NumInstructionSlots = 0x200;
    c.VertexTextureFilterCaps = 0x1000100;
    c.MaxVShaderInstructionsExecuted = 0xffff;
    c.MaxPShaderInstructionsExecuted = 0xffff;
    c.MaxVertexShader30InstructionSlots = 0x200;
    c.MaxPixelShader30InstructionSlots = 0x200;
    return c;
}

std::vector<FormatRule> DefaultFormatRules()
{
    std::vector<FormatRule> rules;
    for (const FormatGroup &group : kFormatGroups)
    {
        // Reading by words skips any number of spaces, so doubled or leading spaces in the joined
        // lists do no harm.
        std::istringstream words(group.formats);
        std::string word;
        while (words >> word)
        {
            HRESULT hr = D3D_OK;
            // For "DXT1/NOAUTOGEN" the slash is found at position 4, the result becomes
            // D3DOK_NOAUTOGEN and the word is cut to "DXT1" for the lookup. The text after the
            // slash is not examined.
            size_t slash = word.find('/');
            if (slash != std::string::npos)
            {
                hr = D3DOK_NOAUTOGEN;
                word.resize(slash);
            }
            for (const FormatName &name : kFormatNames)
            {
                // The names in the table are unique, so each word gives at most one rule.
                if (word == name.name)
                    rules.push_back({group.usage, group.rtype, name.format, hr});
            }
        }
    }
    return rules;
}

// Returns the live script and not a copy, so a change counts from the next call into the fake. The
// lock is not held for the caller.
Script &GetScript()
{
    return S();
}

// Usage should be 0 or one bit, as FormatSupport looks rules up that way. To allow a format as a
// render target, it needs a rule for usage 0 as well as one for the target bit.
void SetFormatSupport(DWORD usage, D3DRESOURCETYPE rtype, D3DFORMAT format, HRESULT hr)
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    for (FormatRule &rule : S().formats)
    {
        if (rule.usage == usage && rule.rtype == rtype && rule.format == format)
        {
            rule.hr = hr;
            return;
        }
    }
    // No rule existed, so a new one is added. With a failure code it acts as an explicit refusal.
    S().formats.push_back({usage, rtype, format, hr});
}

// Removes the format's rules for every usage and resource type, after which FormatSupport answers
// D3DERR_NOTAVAILABLE. To bring it back for one purpose, SetFormatSupport must add the plain rule
// again too.
void RefuseFormat(D3DFORMAT format)
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    std::vector<FormatRule> &rules = S().formats;
    rules.erase(
        std::remove_if(rules.begin(), rules.end(), [format](const FormatRule &rule) { return rule.format == format; }),
        rules.end());
}

// Returns the script, log and injected failures to their initial state. Objects that are alive
// stay registered, so LiveObjects still shows what an earlier test left behind.
void Reset()
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    ResetScriptLocked();
    G().failures.clear();
    G().calls.clear();
    G().lastPresent = {};
    G().lastBehavior = 0;
    G().lastGamma = {};
    G().logging = true;
}

// The name must be the one passed to Enter, for example "Direct3DCreate9" for Create. A second
// call for the same method replaces the first instead of adding to it, and a count of 0 or less
// cancels it.
void FailNext(const char *method, HRESULT hr, int times)
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    if (times <= 0)
        G().failures.erase(method);
    else
        G().failures[method] = {hr, times};
}

// Returns a copy, so the list does not change under the caller while further calls are logged.
std::vector<std::string> Calls()
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    return G().calls;
}

// Lines logged so far are kept. While the log is off, Refuse adds nothing either, so it cannot
// mark an older line by mistake.
void SetCallLog(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    G().logging = on;
}

void ClearCalls()
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    G().calls.clear();
}

// Compares only the beginning of each line, so "SetTexture" also counts "SetTextureStageState",
// and "Lock" counts "LockRect". A space at the end, as in "SetTexture ", limits it to the one
// method when that method logs arguments.
int CountCalls(const char *prefix)
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    size_t length = strlen(prefix);
    int count = 0;
    for (const std::string &line : G().calls)
    {
        if (line.compare(0, length, prefix) == 0)
            ++count;
    }
    return count;
}

// Includes interfaces and devices along with their resources. Levels, back buffers and swap chains
// are children and are not counted.
int LiveObjects()
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    return (int)G().live.size();
}

namespace
{
// Null for a null pointer and for cube and volume textures, so the helpers below can take any
// texture made by this fake. The cast goes through IDirect3DTexture9, the interface Texture
// derives from.
Texture *AsTexture(IDirect3DBaseTexture9 *texture)
{
    if (!texture || texture->GetType() != D3DRTYPE_TEXTURE)
        return nullptr;
    return static_cast<Texture *>(static_cast<IDirect3DTexture9 *>(texture));
}
}   // namespace

// The rectangles in the order they were added, or an empty list if this is not a 2D texture.
std::vector<RECT> DirtyRects(IDirect3DBaseTexture9 *texture)
{
    Texture *made = AsTexture(texture);
    return made ? made->Dirty() : std::vector<RECT>();
}

// Gives the source of the last UpdateTexture without adding a reference; null if there was none.
IDirect3DBaseTexture9 *UpdatedFrom(IDirect3DBaseTexture9 *texture)
{
    Texture *made = AsTexture(texture);
    return made ? made->updatedFrom : nullptr;
}

// The flags are those of the latest lock, even if the level is unlocked by now. If the level does
// not exist, the result is false and the flags are left unwritten.
bool LevelLocked(IDirect3DBaseTexture9 *texture, UINT level, DWORD *flags)
{
    Texture *made = AsTexture(texture);
    const Surface *surface = made ? made->Level(level) : nullptr;
    if (!surface)
        return false;
    if (flags)
        *flags = surface->LockFlags();
    return surface->Locked();
}

// The face matters for cube textures only. A volume level comes back whole, slice after slice. A
// level or face out of range gives an empty vector, while one that was never locked gives zeros of
// the full size.
std::vector<uint8_t> TexelBytes(IDirect3DBaseTexture9 *texture, UINT face, UINT level)
{
    if (!texture)
        return {};
    const Surface *surface = nullptr;
    // Each kind of texture has its own class, so the type must be known before the pointer can be
    // cast.
    switch (texture->GetType())
    {
    case D3DRTYPE_TEXTURE:
        surface = static_cast<Texture *>(static_cast<IDirect3DTexture9 *>(texture))->Level(level);
        break;
    case D3DRTYPE_CUBETEXTURE:
        surface = static_cast<CubeTexture *>(static_cast<IDirect3DCubeTexture9 *>(texture))->Level(face, level);
        break;
    case D3DRTYPE_VOLUMETEXTURE:
        return static_cast<VolumeTexture *>(static_cast<IDirect3DVolumeTexture9 *>(texture))->LevelBytes(level);
    default:
        break;
    }
    return surface ? surface->TightBytes() : std::vector<uint8_t>();
}

// Covers all devices together, including resources whose device is gone;
// Device::DefaultPoolObjects looks at one device only.
int LiveDefaultPoolObjects()
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    int count = 0;
    for (Tracked *object : G().live)
    {
        if (object->defaultPoolResource)
            ++count;
    }
    return count;
}

// After a successful creation or reset these are the filled-in values; after a creation that
// failed they are the ones the program asked for.
D3DPRESENT_PARAMETERS LastPresentParameters()
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    return G().lastPresent;
}

DWORD LastBehaviorFlags()
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    return G().lastBehavior;
}

D3DGAMMARAMP LastGammaRamp()
{
    std::lock_guard<std::recursive_mutex> lock(G().mutex);
    return G().lastGamma;
}

IDirect3D9 *WINAPI Create(UINT sdkVersion)
{
    // Logged under the name of the real entry point. An injected failure affects a set number of
    // calls, while createFails in the script holds until it is changed; both give null.
    HRESULT hr = Enter("Direct3DCreate9", "%u", sdkVersion);
    if (hr != D3D_OK || S().createFails)
        return nullptr;
    return new Direct3D;
}

IDirect3DDevice9 *NewDevice()
{
    // The result is ignored, so this function always returns a device. It skips CreateDevice,
    // which means that no scripted result applies and the last present parameters stay as they
    // were.
    Enter("NewDevice");
    D3DPRESENT_PARAMETERS params = {};
    // Every value FillPresentParameters would supply is given here, since that step is skipped
    // along with CreateDevice.
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    Direct3D *d3d = new Direct3D;
    Device *device = new Device(d3d, 0, D3DDEVTYPE_HAL, nullptr,
                                D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, params);
    // The device took its own reference in its constructor. With the local one gone the device is
    // the only owner, so releasing the device frees the interface as well.
    d3d->Release();
    return device;
}
}   // namespace faked3d
