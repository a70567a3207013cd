// The backend-independent half of the Direct3D-shaped device: validation, state shadowing,
// reference counting and the CPU copies of resources.
#include "platform/d3d/d3d_backend.h"
#include "platform/window/pictures_shown.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Implements the backend-independent half of a Direct3D 8-shaped API, on top of a backend picked
// by name from this null-terminated table, with the first row as the default. Direct3DCreate8
// builds an IDirect3D8 around the selected backend's adapter, and CreateDevice turns that into an
// IDirect3DDevice8 with its own device backend. The device checks every argument, keeps a shadow
// copy of all state in m_state, and tells the backend about each change through notify. Resources
// keep zero-filled CPU copies of their bytes: Lock hands these out, and Unlock passes them to the
// backend's upload. The device lists its live resources by slot so that each one can be removed in
// constant time. Objects are reference counted and delete themselves when the count reaches zero.
const d3d_backend_entry_s d3d_backend_table[] = {
    {"recording", recording_d3d_create_adapter},
    {"gl", gl_d3d_create_adapter},
    {nullptr, nullptr},
};

// Stays on the first table row until d3d_select_backend changes it. Because it is global, a change
// only affects Direct3D objects created afterwards.
static const d3d_backend_entry_s *g_selected_backend = &d3d_backend_table[0];

// Searches the table for an exact name match. An unknown name returns false and keeps the current
// selection. name must not be null, since it goes straight to strcmp.
bool d3d_select_backend(const char *name)
{
    for (const d3d_backend_entry_s *e = d3d_backend_table; e->name; ++e)
        if (std::strcmp(e->name, name) == 0) {
            g_selected_backend = e;
            return true;
        }
    return false;
}

// The selection only ever points at a row that has a name, so the result is never null.
const char *d3d_selected_backend()
{
    return g_selected_backend->name;
}

// Returns bytes per pixel for plain formats and bytes per 4-pixel-wide block for the DXT formats.
// A result of 0 marks a format this device does not handle, and CreateTexture rejects any format
// that gets 0.
UINT d3d_format_block_bytes(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_INDEX32:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8L8:
    case D3DFMT_A8P8:
    case D3DFMT_INDEX16:
        return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
        return 1;
    case D3DFMT_DXT1:
        return 8;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return 16;
    default:
        return 0;
    }
}

// Compressed formats are laid out in 4x4 blocks. The texture constructor and LockRect use this
// test to compute pitch, row count and offset in blocks instead of pixels.
bool d3d_format_is_compressed(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

// ---- reference counting and resources ------------------------------------------------------

ULONG d3d_refcounted_c::Release()
{
    // The count is read into a local before any possible delete, so the return value never touches
    // the freed object. A caller that gets 0 must not use the pointer again.
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

// Only stores the owning device. The device adds the resource to its list in adopt_resource, not
// here.
d3d_resource_c::d3d_resource_c(IDirect3DDevice8 *device, D3DRESOURCETYPE type, DWORD usage, D3DPOOL pool)
    : m_device(device), m_type(type), m_usage(usage), m_pool(pool)
{
}

// When the device is destroyed first, it clears m_device, so forget is skipped. Otherwise the
// backend's data is freed and the resource's slot is removed from the device's list.
d3d_resource_c::~d3d_resource_c()
{
    if (m_device)
        m_device->forget(*this);
}

// Replacing the pointer destroys any backend data held before.
void d3d_resource_c::set_backend_data(std::unique_ptr<d3d_backend_resource_c> data)
{
    m_backend_data = std::move(data);
}

// Counts the full mip chain by halving both sides until both reach 1. For example, 256x64 goes
// 256x64, 128x32, … 4x1, 2x0, which gives 9 levels.
IDirect3DTexture8::IDirect3DTexture8(IDirect3DDevice8 *device, UINT width, UINT height, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture8(device, D3DRTYPE_TEXTURE, usage, pool), m_format(format)
{
    UINT full = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w >>= 1, h >>= 1)
        ++full;
    // A level count of 0, or one larger than the full chain, means the full chain.
    if (levels == 0 || levels > full)
        levels = full;
    const bool blocks = d3d_format_is_compressed(format);
    const UINT unit = d3d_format_block_bytes(format);
    for (UINT i = 0; i < levels; ++i) {
        level_s l;
        l.width = std::max(1u, width >> i);
        l.height = std::max(1u, height >> i);
        // For a DXT1 level of 6x6: (6+3)/4 = 2 blocks, so the pitch is 16 bytes and there are 2
        // rows of blocks. An A8R8G8B8 level 6 wide has a pitch of 24 and 6 rows.
        l.pitch = blocks ? (l.width + 3) / 4 * unit : l.width * unit;
        l.rows = blocks ? (l.height + 3) / 4 : l.height;
        // This zero-filled buffer is the level's CPU copy. LockRect points into it, and UnlockRect
        // hands it to the backend.
        l.bits.assign((size_t)l.pitch * l.rows, 0);
        l.locked = false;
        m_levels.push_back(std::move(l));
    }
}

HRESULT IDirect3DTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC *desc) const
{
    if (level >= m_levels.size() || !desc)
        return D3DERR_INVALIDCALL;
    const level_s &l = m_levels[level];
    *desc = D3DSURFACE_DESC{m_format, D3DRTYPE_SURFACE, usage(), pool(), (UINT)l.bits.size(), l.width, l.height};
    return D3D_OK;
}

HRESULT IDirect3DTexture8::LockRect(UINT level, D3DLOCKED_RECT *locked, const RECT *rect, DWORD)
{
    // A level may be locked only once at a time; the flags argument is ignored. Other levels can
    // be locked at the same time.
    if (level >= m_levels.size() || !locked || m_levels[level].locked)
        return D3DERR_INVALIDCALL;
    level_s &l = m_levels[level];
    size_t offset = 0;
    if (rect) {
        const UINT unit = d3d_format_block_bytes(m_format);
        // right and bottom are exclusive, so an empty or inverted rectangle is rejected.
        if (rect->left < 0 || rect->top < 0 || rect->right > (LONG)l.width || rect->bottom > (LONG)l.height ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // For compressed formats the offset rounds down to the block holding the top-left corner.
        // For DXT5 with top 5 and left 9, that is one block row (1 × pitch) plus two blocks (2 ×
        // 16 bytes).
        if (d3d_format_is_compressed(m_format))
            offset = (size_t)(rect->top / 4) * l.pitch + (size_t)(rect->left / 4) * unit;
        else
            offset = (size_t)rect->top * l.pitch + (size_t)rect->left * unit;
    }
    // The backend lock comes before the level is marked locked. If it fails, the level stays
    // unlocked and *locked is not written. A resource whose device is gone skips the backend.
    if (device()) {
        HRESULT hr = device()->backend()->lock_resource(*device(), *this, level);
        if (FAILED(hr))
            return hr;
    }
    l.locked = true;
    locked->Pitch = (int)l.pitch;
    locked->pBits = l.bits.data() + offset;
    return D3D_OK;
}

// The lock flag is cleared first, so a failing upload still leaves the level unlocked. A resource
// whose device is gone simply unlocks.
HRESULT IDirect3DTexture8::UnlockRect(UINT level)
{
    if (level >= m_levels.size() || !m_levels[level].locked)
        return D3DERR_INVALIDCALL;
    m_levels[level].locked = false;
    return device() ? device()->upload(*this, level) : D3D_OK;
}

// The CPU copy is length bytes, all zero.
d3d_buffer_c::d3d_buffer_c(IDirect3DDevice8 *device, D3DRESOURCETYPE type, UINT length, DWORD usage, D3DPOOL pool)
    : d3d_resource_c(device, type, usage, pool), m_bytes(length, 0)
{
}

HRESULT d3d_buffer_c::Lock(UINT offset, UINT size, BYTE **data, DWORD)
{
    if (!data || m_locked)
        return D3DERR_INVALIDCALL;
    // Size 0 at offset 0 means the whole buffer. Size 0 at any other offset is a zero-length lock,
    // which only needs offset to be within the buffer.
    if (size == 0 && offset == 0)
        size = (UINT)m_bytes.size();
    // The sum is widened to 64 bits so it cannot wrap. In 32 bits, offset 0xFFFFFFF0 plus size
    // 0x20 would wrap to 0x10 and pass the check.
    if ((uint64_t)offset + size > m_bytes.size())
        return D3DERR_INVALIDCALL;
    // Same order as LockRect: the backend must accept the lock before the buffer counts as locked.
    if (device()) {
        HRESULT hr = device()->backend()->lock_resource(*device(), *this, 0);
        if (FAILED(hr))
            return hr;
    }
    m_locked = true;
    *data = m_bytes.data() + offset;
    return D3D_OK;
}

// Buffers have a single level, so the upload always passes level 0.
HRESULT d3d_buffer_c::Unlock()
{
    if (!m_locked)
        return D3DERR_INVALIDCALL;
    m_locked = false;
    return device() ? device()->upload(*this, 0) : D3D_OK;
}

IDirect3DVertexBuffer8::IDirect3DVertexBuffer8(IDirect3DDevice8 *device, UINT length, DWORD usage, DWORD fvf,
                                               D3DPOOL pool)
    : d3d_buffer_c(device, D3DRTYPE_VERTEXBUFFER, length, usage, pool), m_fvf(fvf)
{
}

HRESULT IDirect3DVertexBuffer8::GetDesc(D3DVERTEXBUFFER_DESC *desc) const
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage(), pool(), (UINT)bytes().size(), m_fvf};
    return D3D_OK;
}

IDirect3DIndexBuffer8::IDirect3DIndexBuffer8(IDirect3DDevice8 *device, UINT length, DWORD usage, D3DFORMAT format,
                                             D3DPOOL pool)
    : d3d_buffer_c(device, D3DRTYPE_INDEXBUFFER, length, usage, pool), m_format(format)
{
}

HRESULT IDirect3DIndexBuffer8::GetDesc(D3DINDEXBUFFER_DESC *desc) const
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DINDEXBUFFER_DESC{m_format, D3DRTYPE_INDEXBUFFER, usage(), pool(), (UINT)bytes().size()};
    return D3D_OK;
}

// ---- the device ----------------------------------------------------------------------------

static DWORD float_bits(float f)
{
    // Render states store float values as their raw bits. memcpy copies the bits without breaking
    // aliasing rules.
    DWORD v;
    std::memcpy(&v, &f, 4);
    return v;
}

static D3DMATRIX identity_matrix()
{
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// The shadow state is zeroed first, and then set_default_state fills in the defaults. It needs the
// backend already moved in, because it may ask the backend for the window size.
IDirect3DDevice8::IDirect3DDevice8(std::unique_ptr<d3d_device_backend_c> backend, const D3DCAPS8 &caps,
                                   const D3DPRESENT_PARAMETERS &presentation, HWND window)
    : m_backend(std::move(backend)), m_caps(caps), m_presentation(presentation), m_window(window), m_state{}
{
    set_default_state();
}

IDirect3DDevice8::~IDirect3DDevice8()
{
    // First drops the references the device holds through its bindings. Whatever is still listed
    // after that is held by the caller.
    unbind_all();
    // Each surviving resource loses its backend data and its device pointer. Its later destructor
    // then skips forget, and its Lock and Unlock skip the backend.
    for (d3d_resource_c *r : m_resources) {
        m_backend->destroy_resource(*r);
        r->m_backend_data.reset();
        r->m_device = nullptr;
    }
}

// The states of a freshly made or reset device.
void IDirect3DDevice8::set_default_state()
{
    d3d_device_state_s &s = m_state;
    // Every render state starts at 0, and only the states whose default is not 0 are set below.
    std::fill(std::begin(s.render), std::end(s.render), 0u);
    // Depth testing is on by default only when the presentation asked for an automatic
    // depth-stencil buffer.
    s.render[D3DRS_ZENABLE] = m_presentation.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    s.render[D3DRS_FILLMODE] = D3DFILL_SOLID;
    s.render[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    s.render[D3DRS_ZWRITEENABLE] = TRUE;
    s.render[D3DRS_LASTPIXEL] = TRUE;
    s.render[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    s.render[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    s.render[D3DRS_CULLMODE] = D3DCULL_CCW;
    s.render[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    s.render[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    s.render[D3DRS_FOGSTART] = float_bits(0.0f);
    s.render[D3DRS_FOGEND] = float_bits(1.0f);
    s.render[D3DRS_FOGDENSITY] = float_bits(1.0f);
    s.render[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
    s.render[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
    s.render[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    s.render[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    s.render[D3DRS_STENCILMASK] = 0xFFFFFFFFu;
    s.render[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    s.render[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    s.render[D3DRS_CLIPPING] = TRUE;
    s.render[D3DRS_LIGHTING] = TRUE;
    s.render[D3DRS_COLORVERTEX] = TRUE;
    s.render[D3DRS_LOCALVIEWER] = TRUE;
    s.render[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    s.render[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    s.render[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    s.render[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    s.render[D3DRS_POINTSIZE] = float_bits(1.0f);
    s.render[D3DRS_POINTSIZE_MIN] = float_bits(1.0f);
    s.render[D3DRS_POINTSCALE_A] = float_bits(1.0f);
    s.render[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    s.render[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
    s.render[D3DRS_POINTSIZE_MAX] = float_bits(64.0f);
    s.render[D3DRS_COLORWRITEENABLE] = 0xF;
    s.render[D3DRS_BLENDOP] = D3DBLENDOP_ADD;

    for (DWORD i = 0; i < D3D_MAX_TEXTURE_STAGES; ++i) {
        DWORD *t = s.stage[i];
        std::fill(t, t + D3D_STAGE_STATE_COUNT, 0u);
        // Stage 0 modulates its colour and selects its texture's alpha. Every other stage starts
        // disabled.
        t[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage reads the texture coordinate set with its own index.
        t[D3DTSS_TEXCOORDINDEX] = i;
        t[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        t[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        t[D3DTSS_MAXANISOTROPY] = 1;
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        t[D3DTSS_COLORARG0] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }

    s.world = s.view = s.projection = identity_matrix();
    for (D3DMATRIX &m : s.texture_transform)
        m = identity_matrix();
    s.lights.clear();
    s.material = D3DMATERIAL8{};
    UINT w = m_presentation.BackBufferWidth, h = m_presentation.BackBufferHeight;
    // A back buffer width or height of 0 means the window's size, which is taken from the backend.
    if (w == 0 || h == 0)
        m_backend->window_size(m_window, &w, &h);
    s.viewport = D3DVIEWPORT8{0, 0, w, h, 0.0f, 1.0f};
    // Releasing all bindings here means Reset also drops every texture, stream and index buffer
    // the device held.
    unbind_all();
    s.vertex_shader = 0;
    // Clearing the scene flag means a Reset in the middle of a scene leaves no scene open.
    s.in_scene = false;
}

void IDirect3DDevice8::unbind_all()
{
    d3d_device_state_s &s = m_state;
    // Each binding is released and cleared. Streams also lose their stride, and the base vertex
    // index goes back to 0.
    for (IDirect3DBaseTexture8 *&t : s.textures)
        if (t) {
            t->Release();
            t = nullptr;
        }
    for (d3d_stream_s &st : s.streams)
        if (st.buffer) {
            st.buffer->Release();
            st = d3d_stream_s{nullptr, 0};
        }
    if (s.indices) {
        s.indices->Release();
        s.indices = nullptr;
    }
    s.base_vertex_index = 0;
}

void IDirect3DDevice8::notify(int kind, DWORD a, DWORD b)
{
    // Every Set method updates m_state before calling this, so the backend already finds the new
    // value in the shadow copy.
    m_backend->state_changed(*this, (d3d_state_kind_e)kind, a, b);
}

HRESULT IDirect3DDevice8::upload(d3d_resource_c &resource, UINT level)
{
    return m_backend->upload_resource(*this, resource, level);
}

void IDirect3DDevice8::forget(d3d_resource_c &resource)
{
    // The backend's copy is freed even when the resource is not found in the list.
    m_backend->destroy_resource(resource);
    const size_t slot = resource.m_device_slot;
    // A slot out of range, or one holding another resource, means the resource is not listed, so
    // the list is left alone.
    if (slot >= m_resources.size() || m_resources[slot] != &resource)
        return;
    // The list's order means nothing: the last one takes the slot.
    d3d_resource_c *last = m_resources.back();
    // With the list [A, B, C], forgetting A moves C into slot 0 and gives [C, B]. When the
    // resource is itself the last entry, it is written over itself and then popped.
    m_resources[slot] = last;
    last->m_device_slot = slot;
    m_resources.pop_back();
}

HRESULT IDirect3DDevice8::TestCooperativeLevel()
{
    return m_backend->test_cooperative_level(*this);
}

HRESULT IDirect3DDevice8::GetDeviceCaps(D3DCAPS8 *caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = m_caps;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetDisplayMode(D3DDISPLAYMODE *mode)
{
    if (!mode)
        return D3DERR_INVALIDCALL;
    *mode = D3DDISPLAYMODE{m_state.viewport.Width, m_state.viewport.Height, 0, m_presentation.BackBufferFormat};
    return D3D_OK;
}

HRESULT IDirect3DDevice8::Reset(D3DPRESENT_PARAMETERS *parameters)
{
    if (!parameters)
        return D3DERR_INVALIDCALL;
    // The backend resets first. If it fails, the presentation, the state and the bindings are all
    // left as they were.
    HRESULT hr = m_backend->reset(*this, *parameters);
    if (FAILED(hr))
        return hr;
    // After a successful reset, every state returns to its default and all bindings are released.
    m_presentation = *parameters;
    set_default_state();
    return D3D_OK;
}

HRESULT IDirect3DDevice8::Present(const RECT *, const RECT *, HWND window, const void *)
{
    // The source and destination rectangles and the dirty region are ignored. A null window means
    // the device's own window.
    const HRESULT hr = m_backend->present(*this, window ? window : m_window);
    // picture_shown is called only for a frame the backend actually presented.
    if (SUCCEEDED(hr))
        picture_shown();
    return hr;
}

template <class T> HRESULT IDirect3DDevice8::adopt_resource(T *resource, T **out)
{
    // The slot is set before the push, so it equals the resource's index in the list.
    resource->m_device_slot = m_resources.size();
    m_resources.push_back(resource);
    HRESULT hr = m_backend->create_resource(*this, *resource);
    // On failure, Release drops the only reference. The destructor then calls forget, which
    // removes the resource from the list again. *out is left as the caller set it.
    if (FAILED(hr)) {
        resource->Release();
        return hr;
    }
    *out = resource;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture8 **texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Rejects sizes beyond the caps, formats this device does not handle (block bytes 0) and the
    // two index formats. A level count that is too large is clamped by the texture constructor
    // instead.
    if (width == 0 || height == 0 || width > m_caps.MaxTextureWidth || height > m_caps.MaxTextureHeight ||
        d3d_format_block_bytes(format) == 0 || format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32)
        return D3DERR_INVALIDCALL;
    return adopt_resource(new IDirect3DTexture8(this, width, height, levels, usage, format, pool), texture);
}

HRESULT IDirect3DDevice8::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer8 **buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0)
        return D3DERR_INVALIDCALL;
    return adopt_resource(new IDirect3DVertexBuffer8(this, length, usage, fvf, pool), buffer);
}

HRESULT IDirect3DDevice8::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer8 **buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // An index buffer must use either 16-bit or 32-bit indices.
    if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    return adopt_resource(new IDirect3DIndexBuffer8(this, length, usage, format, pool), buffer);
}

HRESULT IDirect3DDevice8::BeginScene()
{
    // Scenes cannot nest. The flag is set only when the backend has accepted the new scene.
    if (m_state.in_scene)
        return D3DERR_INVALIDCALL;
    HRESULT hr = m_backend->begin_scene(*this);
    if (SUCCEEDED(hr))
        m_state.in_scene = true;
    return hr;
}

HRESULT IDirect3DDevice8::EndScene()
{
    if (!m_state.in_scene)
        return D3DERR_INVALIDCALL;
    // The flag is cleared before the backend call, so a failing end_scene still closes the scene.
    m_state.in_scene = false;
    return m_backend->end_scene(*this);
}

HRESULT IDirect3DDevice8::Clear(DWORD count, const D3DRECT *rects, DWORD flags, D3DCOLOR color, float z,
                                DWORD stencil)
{
    // A rectangle count and a rectangle array must be given together or not at all. Clearing depth
    // or stencil needs an automatic depth-stencil buffer.
    if ((count != 0) != (rects != nullptr) || (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL) &&
                                               !m_presentation.EnableAutoDepthStencil))
        return D3DERR_INVALIDCALL;
    return m_backend->clear(*this, count, rects, flags, color, z, stencil);
}

static D3DMATRIX *transform_slot(d3d_device_state_s &s, D3DTRANSFORMSTATETYPE state)
{
    // Maps world, view, projection and the per-stage texture transforms to their slots. Any other
    // type gives null, which the callers turn into D3DERR_INVALIDCALL.
    if (state == D3DTS_WORLD)
        return &s.world;
    if (state == D3DTS_VIEW)
        return &s.view;
    if (state == D3DTS_PROJECTION)
        return &s.projection;
    if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + D3D_MAX_TEXTURE_STAGES)
        return &s.texture_transform[state - D3DTS_TEXTURE0];
    return nullptr;
}

HRESULT IDirect3DDevice8::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix)
{
    D3DMATRIX *slot = transform_slot(m_state, state);
    if (!slot || !matrix)
        return D3DERR_INVALIDCALL;
    *slot = *matrix;
    notify((int)d3d_state_kind_e::transform, state, 0);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix)
{
    D3DMATRIX *slot = transform_slot(m_state, state);
    if (!slot || !matrix)
        return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetViewport(const D3DVIEWPORT8 *viewport)
{
    // Only the depth range is checked: it must lie in [0, 1] with MinZ no greater than MaxZ. X, Y,
    // Width and Height are taken as given.
    if (!viewport || viewport->MinZ < 0.0f || viewport->MaxZ > 1.0f || viewport->MinZ > viewport->MaxZ)
        return D3DERR_INVALIDCALL;
    m_state.viewport = *viewport;
    notify((int)d3d_state_kind_e::viewport, 0, 0);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetViewport(D3DVIEWPORT8 *viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = m_state.viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetMaterial(const D3DMATERIAL8 *material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    m_state.material = *material;
    notify((int)d3d_state_kind_e::material, 0, 0);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetMaterial(D3DMATERIAL8 *material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = m_state.material;
    return D3D_OK;
}

// Direct3D's default light: a white directional light along +z.
d3d_light_slot_s &IDirect3DDevice8::light_slot(DWORD index)
{
    // Grows the list up to the index with default lights that start disabled. Setting light 5
    // first therefore also creates lights 0 to 4, and GetLight on them then succeeds.
    while (m_state.lights.size() <= index) {
        D3DLIGHT8 l{};
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
        l.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
        m_state.lights.push_back(d3d_light_slot_s{l, false});
    }
    return m_state.lights[index];
}

// Light indices are unbounded in Direct3D; this limit only keeps a bad index from eating memory.
static const DWORD max_light_index = 4096;

HRESULT IDirect3DDevice8::SetLight(DWORD index, const D3DLIGHT8 *light)
{
    // The type must lie between D3DLIGHT_POINT and D3DLIGHT_DIRECTIONAL.
    if (!light || index >= max_light_index || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    light_slot(index).light = *light;
    notify((int)d3d_state_kind_e::light, index, 0);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetLight(DWORD index, D3DLIGHT8 *light)
{
    // Only lights the list has already grown to are readable; beyond that the call fails.
    if (!light || index >= m_state.lights.size())
        return D3DERR_INVALIDCALL;
    *light = m_state.lights[index].light;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::LightEnable(DWORD index, BOOL enable)
{
    if (index >= max_light_index)
        return D3DERR_INVALIDCALL;
    // Enabling or disabling a light that was never set creates it, along with any lower indices,
    // as default lights.
    light_slot(index).enabled = enable != FALSE;
    notify((int)d3d_state_kind_e::light_enable, index, enable != FALSE);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetLightEnable(DWORD index, BOOL *enable)
{
    if (!enable || index >= m_state.lights.size())
        return D3DERR_INVALIDCALL;
    *enable = m_state.lights[index].enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    // Only the state index is bounded; the value is stored as given.
    if (state >= D3D_RENDER_STATE_COUNT)
        return D3DERR_INVALIDCALL;
    m_state.render[state] = value;
    notify((int)d3d_state_kind_e::render_state, state, value);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderState(D3DRENDERSTATETYPE state, DWORD *value)
{
    if (state >= D3D_RENDER_STATE_COUNT || !value)
        return D3DERR_INVALIDCALL;
    *value = m_state.render[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTexture(DWORD stage, IDirect3DBaseTexture8 *texture)
{
    // A texture belonging to another device is rejected.
    if (stage >= D3D_MAX_TEXTURE_STAGES || (texture && texture->device() != this))
        return D3DERR_INVALIDCALL;
    // The new texture is AddRef'd before the old one is released. Setting the same texture again
    // therefore never lets its count reach zero in between.
    if (texture)
        texture->AddRef();
    if (m_state.textures[stage])
        m_state.textures[stage]->Release();
    m_state.textures[stage] = texture;
    notify((int)d3d_state_kind_e::texture, stage, 0);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTexture(DWORD stage, IDirect3DBaseTexture8 **texture)
{
    if (stage >= D3D_MAX_TEXTURE_STAGES || !texture)
        return D3DERR_INVALIDCALL;
    *texture = m_state.textures[stage];
    // The caller receives its own reference and must release it.
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    // The notification passes the stage and the state type; the value is already in m_state.
    if (stage >= D3D_MAX_TEXTURE_STAGES || type >= D3D_STAGE_STATE_COUNT)
        return D3DERR_INVALIDCALL;
    m_state.stage[stage][type] = value;
    notify((int)d3d_state_kind_e::stage_state, stage, type);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD *value)
{
    if (stage >= D3D_MAX_TEXTURE_STAGES || type >= D3D_STAGE_STATE_COUNT || !value)
        return D3DERR_INVALIDCALL;
    *value = m_state.stage[stage][type];
    return D3D_OK;
}

// Vertices a primitive list of this kind needs, 0 for an unknown kind.
static uint64_t vertices_for(D3DPRIMITIVETYPE type, UINT count)
{
    // The counts are 64-bit so that large primitive counts cannot wrap. A triangle strip of 10
    // primitives needs 12 vertices. A count of 0 gives 0 for lists, but 1 or 2 for strips and
    // fans.
    switch (type) {
    case D3DPT_POINTLIST:
        return count;
    case D3DPT_LINELIST:
        return 2ull * count;
    case D3DPT_LINESTRIP:
        return count + 1ull;
    case D3DPT_TRIANGLELIST:
        return 3ull * count;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return count + 2ull;
    default:
        return 0;
    }
}

HRESULT IDirect3DDevice8::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count)
{
    const d3d_stream_s &s0 = m_state.streams[0];
    const uint64_t needed = vertices_for(type, primitive_count);
    // Only stream 0 is checked. It must be bound, have a stride, and not be locked, and the
    // vertices used must fit in it. A list of 2 triangles from vertex 4 with stride 32 needs (4 +
    // 6) × 32 = 320 bytes.
    if (!m_state.in_scene || needed == 0 || !s0.buffer || s0.stride == 0 || s0.buffer->locked() ||
        (start_vertex + needed) * s0.stride > s0.buffer->bytes().size())
        return D3DERR_INVALIDCALL;
    d3d_draw_s d{type, primitive_count, false, start_vertex, 0, 0, 0};
    return m_backend->draw(*this, d);
}

HRESULT IDirect3DDevice8::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT min_index, UINT vertex_count,
                                               UINT start_index, UINT primitive_count)
{
    const d3d_stream_s &s0 = m_state.streams[0];
    const IDirect3DIndexBuffer8 *ib = m_state.indices;
    const uint64_t needed = vertices_for(type, primitive_count);
    if (!m_state.in_scene || needed == 0 || !s0.buffer || s0.stride == 0 || s0.buffer->locked() || !ib ||
        ib->locked())
        return D3DERR_INVALIDCALL;
    // Every format other than D3DFMT_INDEX32 is treated as 16-bit, which matches what
    // CreateIndexBuffer allows.
    const UINT index_size = ib->format() == D3DFMT_INDEX32 ? 4 : 2;
    // The index range must fit in the index buffer. The vertex range must fit in stream 0,
    // starting from the base vertex index set by SetIndices. With base 10, min_index 0, 20
    // vertices and stride 16, stream 0 needs 480 bytes.
    if ((start_index + needed) * index_size > ib->bytes().size() ||
        ((uint64_t)m_state.base_vertex_index + min_index + vertex_count) * s0.stride > s0.buffer->bytes().size())
        return D3DERR_INVALIDCALL;
    d3d_draw_s d{type, primitive_count, true, 0, min_index, vertex_count, start_index};
    return m_backend->draw(*this, d);
}

HRESULT IDirect3DDevice8::SetVertexShader(DWORD handle)
{
    // Any handle is accepted and recorded without checks.
    m_state.vertex_shader = handle;
    notify((int)d3d_state_kind_e::vertex_shader, handle, 0);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetVertexShader(DWORD *handle)
{
    if (!handle)
        return D3DERR_INVALIDCALL;
    *handle = m_state.vertex_shader;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetStreamSource(UINT stream, IDirect3DVertexBuffer8 *buffer, UINT stride)
{
    // The stride is not checked here; a stride of 0 is stored, and the draw calls reject it.
    if (stream >= D3D_MAX_STREAMS || (buffer && buffer->device() != this))
        return D3DERR_INVALIDCALL;
    if (buffer)
        buffer->AddRef();
    if (m_state.streams[stream].buffer)
        m_state.streams[stream].buffer->Release();
    m_state.streams[stream] = d3d_stream_s{buffer, stride};
    notify((int)d3d_state_kind_e::stream, stream, stride);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetIndices(IDirect3DIndexBuffer8 *buffer, UINT base_vertex_index)
{
    // A null buffer unbinds the indices but still records base_vertex_index.
    if (buffer && buffer->device() != this)
        return D3DERR_INVALIDCALL;
    if (buffer)
        buffer->AddRef();
    if (m_state.indices)
        m_state.indices->Release();
    m_state.indices = buffer;
    m_state.base_vertex_index = base_vertex_index;
    notify((int)d3d_state_kind_e::indices, base_vertex_index, 0);
    return D3D_OK;
}

// ---- the Direct3D object -------------------------------------------------------------------

IDirect3D8::IDirect3D8(std::unique_ptr<d3d_adapter_backend_c> backend) : m_backend(std::move(backend))
{
}

IDirect3D8::~IDirect3D8() = default;

IDirect3D8 *Direct3DCreate8(UINT sdk_version)
{
    // The version must match exactly. The adapter backend comes from whichever table row is
    // selected at this moment, and a backend that fails to create gives null.
    if (sdk_version != D3D_SDK_VERSION)
        return nullptr;
    std::unique_ptr<d3d_adapter_backend_c> backend = g_selected_backend->create();
    if (!backend)
        return nullptr;
    return new IDirect3D8(std::move(backend));
}

HRESULT IDirect3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE *mode)
{
    // Only the default adapter is served, and the backend answers for it.
    if (adapter != D3DADAPTER_DEFAULT || !mode)
        return D3DERR_INVALIDCALL;
    return m_backend->display_mode(mode);
}

HRESULT IDirect3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapter_format, DWORD usage,
                                      D3DRESOURCETYPE resource_type, D3DFORMAT check_format)
{
    // Only the default adapter with the hardware device type is accepted; the format check itself
    // is the backend's.
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    return m_backend->check_format(adapter_format, usage, resource_type, check_format);
}

HRESULT IDirect3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8 *caps)
{
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || !caps)
        return D3DERR_INVALIDCALL;
    return m_backend->caps(caps);
}

HRESULT IDirect3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS *parameters, IDirect3DDevice8 **device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    // Exactly one of the three vertex-processing flags must be set. None, or two at once, is
    // rejected.
    const DWORD processing = behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                          D3DCREATE_MIXED_VERTEXPROCESSING);
    if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || !parameters ||
        (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
         processing != D3DCREATE_MIXED_VERTEXPROCESSING))
        return D3DERR_INVALIDCALL;
    D3DCAPS8 caps{};
    // The caps are read once here and copied into the device, so the device checks against them
    // for its whole lifetime.
    HRESULT hr = m_backend->caps(&caps);
    if (FAILED(hr))
        return hr;
    std::unique_ptr<d3d_device_backend_c> backend;
    hr = m_backend->create_device(window, behaviour, *parameters, &backend);
    if (FAILED(hr))
        return hr;
    *device = new IDirect3DDevice8(std::move(backend), caps, *parameters, window);
    return D3D_OK;
}
