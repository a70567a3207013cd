/*
 * Builds a Direct3D 8 texture from a DDS file held in memory. dds_parse checks the file and lays
 * out its mip levels. The texture is then made in the file's own format and filled by a straight
 * copy. When the device refuses that format, the texture is made 32-bit instead and filled with
 * decoded texels. Any failure after the texture was made releases it, so the caller receives a
 * texture only on success.
 */
#include "platform/d3d/d3dx8.h"

#include "platform/d3d/dds.h"

#include <cstring>

namespace {

// Copies the file's levels into a texture of the file's format.
HRESULT fill_as_is(IDirect3DTexture8 *texture, const BYTE *file, const dds_image_s &image)
{
    // Level i of the parsed image fills level i of the texture, which was created with the same
    // count of levels.
    for (UINT i = 0; i < image.levels.size(); ++i) {
        const dds_level_s &l = image.levels[i];
        D3DLOCKED_RECT locked;
        HRESULT hr = texture->LockRect(i, &locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        // The copy goes row by row because the locked pitch may be wider than the file's tightly
        // packed pitch. For DXT, a row here is a row of 4x4 blocks.
        for (UINT row = 0; row < l.rows; ++row)
            std::memcpy((BYTE *)locked.pBits + (size_t)row * locked.Pitch, file + l.offset + (size_t)row * l.pitch,
                        l.pitch);
        hr = texture->UnlockRect(i);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

// Decodes the file's levels into a 32-bit texture.
HRESULT fill_decoded(IDirect3DTexture8 *texture, const BYTE *file, const dds_image_s &image)
{
    std::vector<D3DCOLOR> texels;
    for (UINT i = 0; i < image.levels.size(); ++i) {
        const dds_level_s &l = image.levels[i];
        // One buffer serves every level. Level 0 is the largest, so later resizes only shrink it.
        texels.resize((size_t)l.width * l.height);
        dds_decode(image.format, file + l.offset, l.pitch, l.width, l.height, texels.data());
        D3DLOCKED_RECT locked;
        HRESULT hr = texture->LockRect(i, &locked, nullptr, 0);
        if (FAILED(hr))
            return hr;
        // Each decoded texel is 4 bytes, so a row is width x 4 bytes. An X8R8G8B8 texture receives
        // the decoded alpha byte as well.
        for (UINT row = 0; row < l.height; ++row)
            std::memcpy((BYTE *)locked.pBits + (size_t)row * locked.Pitch, texels.data() + (size_t)row * l.width,
                        (size_t)l.width * 4);
        hr = texture->UnlockRect(i);
        if (FAILED(hr))
            return hr;
    }
    return D3D_OK;
}

} // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8 *device, const void *data, UINT size, UINT width,
                                            UINT height, UINT mip_levels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD, DWORD, D3DCOLOR color_key, D3DXIMAGE_INFO *info,
                                            PALETTEENTRY *palette, IDirect3DTexture8 **texture, std::string *reason,
                                            bool *cut)
{
    // Both 0 and D3DX_DEFAULT mean the file's own size or level count.
    auto is_default = [](UINT v) { return v == D3DX_DEFAULT || v == 0; };
    if (!device || !data || !texture || !is_default(width) || !is_default(height) || !is_default(mip_levels) ||
        format != D3DFMT_UNKNOWN || color_key != 0 || palette)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    dds_image_s image;
    std::string why;
    bool short_file = false;
    if (!dds_parse((const BYTE *)data, size, &image, &why, &short_file)) {
        if (reason)
            *reason = why;
        if (cut)
            *cut = short_file;
        return D3DXERR_INVALIDDATA;
    }

    const UINT levels = (UINT)image.levels.size();
    IDirect3DTexture8 *made = nullptr;
    bool decoded = false;
    // Usage and pool pass through unchanged. The level count is the file's, so the texture has
    // exactly the levels the file holds.
    HRESULT hr = device->CreateTexture(image.width, image.height, levels, usage, image.format, pool, &made);
    if (FAILED(hr)) {
        // The device takes no textures of this format: fall back to 32-bit texels.
        decoded = true;
        // DXT1 counts as having alpha, so its transparent black survives in A8R8G8B8.
        const D3DFORMAT wide = dds_format_has_alpha(image.format) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        hr = device->CreateTexture(image.width, image.height, levels, usage, wide, pool, &made);
        if (FAILED(hr))
            return hr;
    }
    hr = decoded ? fill_decoded(made, (const BYTE *)data, image) : fill_as_is(made, (const BYTE *)data, image);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    // Format reports the file's format even when the texels were decoded into another one.
    if (info)
        *info = D3DXIMAGE_INFO{image.width, image.height, 1, levels, image.format, D3DRTYPE_TEXTURE, D3DXIFF_DDS};
    *texture = made;
    return D3D_OK;
}
