/*
 * Turns bitmap_c images into Direct3D textures with a box-filtered mip chain, and runs the texture
 * manager that resolves a name by trying an image, then a DDS file, then a video. create_data
 * records each failed attempt in texture_search_s, so the final "not found" error carries the most
 * telling fault. texture_resource_c mirrors a texture_info into six attributes. own_texture_c is a
 * resource that creates its own device texture, either empty or through bitmap_to_texture, and
 * releases it on shutdown or destruction.
 */
#include "services/manager_texture.h"

#include "basics/file_fault.h"
#include "basics/vaultfile_obj.h"
#include "importers/bitmap.h"
#include "kernel/exception.h"
#include "services/manager_texture_files.h"
#include "services/srvc_d3d.h"

#include <string>
#include <vector>

// ---- bitmap conversion ----------------------------------------------------------------------

namespace {

// The index of the single set bit, -1 when not a power of two.
int level_index(int size)
{
    // A power of two has exactly one bit set, so clearing its lowest set bit with size & (size -
    // 1) leaves zero; 0 and negatives are refused first.
    if (size <= 0 || (size & (size - 1)))
        return -1;
    int i = 0;
    // Counts right shifts until the bit falls out: 64 gives 6.
    while (size >>= 1)
        ++i;
    return i;
}

// Releases the texture unless it was handed out.
struct texture_guard_s
{
    // Owned until the conversion finishes; an exception thrown before the handover releases it in
    // the destructor.
    IDirect3DTexture8 *texture;
    ~texture_guard_s()
    {
        if (texture)
            texture->Release();
    }
};

// Halves a picture of width x height pixels of bpp bytes: each pixel the rounded mean of its
// 2x2 block. dst may be src: every pixel is written after the pixels it reads.
void halve(const unsigned char *src, int stride, int width, int height, int bpp, unsigned char *dst)
{
    // Each output row holds half the pixels, so it takes half the source stride; halved data is
    // packed with this stride, not the device pitch.
    const int new_stride = stride / 2;
    for (int y = 0; y < height / 2; ++y)
        for (int x = 0; x < width / 2; ++x) {
            // a is the block's top-left pixel and c the one below it; a[bpp + k] and c[bpp + k]
            // are their right neighbours. The +2 rounds: 1, 2, 2, 2 gives (7 + 2) >> 2 = 2.
            const unsigned char *a = src + (size_t)(2 * y) * stride + (size_t)(2 * x) * bpp;
            const unsigned char *c = a + stride;
            unsigned char *d = dst + (size_t)y * new_stride + (size_t)x * bpp;
            for (int k = 0; k < bpp; ++k)
                d[k] = (unsigned char)((a[k] + a[bpp + k] + c[k] + c[bpp + k] + 2) >> 2);
        }
}

} // namespace

int bitmap_mip_levels(int width, int height)
{
    const int w = level_index(width), h = level_index(height);
    // A side that is not a power of two gives -1 here, so the result is 0 levels. Example: 256 x
    // 64 gives min(8, 6) + 1 = 7 levels, ending at 4 x 1.
    const int smaller = h < w ? h : w;
    return smaller + 1;
}

texture_info bitmap_to_texture(d3d_service_c *d3d, const bitmap_c &image, int max_levels)
{
    texture_info tinfo{};
    tinfo.width = image.width();
    tinfo.height = image.height();
    tinfo.mipmap_levels = bitmap_mip_levels(tinfo.width, tinfo.height);
    // Zero or a negative max_levels keeps the full chain, and a value above the chain length
    // cannot add levels.
    if (max_levels > 0 && max_levels < tinfo.mipmap_levels)
        tinfo.mipmap_levels = max_levels;
    ENGINE_ASSERT(tinfo.mipmap_levels > 0 && tinfo.width > 0 && tinfo.width <= 2048 && tinfo.height > 0 && tinfo.height <= 2048);
    tinfo.format = d3d->get_texture_format(image.has_alpha());
    tinfo.alpha = image.has_alpha();

    // Created before the converter is looked up, so a missing converter throws with the guard
    // releasing the texture.
    texture_guard_s guard{d3d->create_texture(tinfo.width, tinfo.height, tinfo.format, tinfo.mipmap_levels)};
    const pixel_converter_t convert = d3d_service_c::find_pixel_converter(tinfo.format);
    if (!convert)
        ENGINE_THROW(exception_c, "invalid texture format (no appropriate filter)");

    const int bpp = image.bytes_per_pixel();
    int stride = image.stride(), width = tinfo.width, height = tinfo.height;
    // Sized for the top level. Each halving writes only a quarter of what it reads, so the later
    // levels are halved in place inside this buffer.
    std::vector<unsigned char> work((size_t)stride * height);
    const unsigned char *source = image.pixels();
    for (int level = 0; level < tinfo.mipmap_levels; ++level) {
        // Level 0 converts the image's own pixels; each later level first halves the previous
        // level's pixels and sizes.
        if (level > 0 && height > 1) {
            halve(source, stride, width, height, bpp, work.data());
            source = work.data();
            stride /= 2;
            width >>= 1;
            height >>= 1;
        }
        // Source row 0 goes to the last row of the locked level, so rows are written bottom-up;
        // convert also turns each row into the texture format.
        const D3DLOCKED_RECT locked = d3d->lock_texture(guard.texture, level);
        for (int row = 0; row < height; ++row)
            convert((unsigned char *)locked.pBits + (size_t)(height - 1 - row) * locked.Pitch,
                    source + (size_t)row * stride, width);
        d3d->unlock_texture(guard.texture, level);
    }
    // Handing the texture to the result and clearing the guard keeps the destructor from releasing
    // it.
    tinfo.texture = guard.texture;
    guard.texture = nullptr;
    return tinfo;
}

// ---- manager --------------------------------------------------------------------------------

manager_texture_c::manager_texture_c(abstract_c *parent, const attribute_list_c *attributes)
    : manager_basic_c(parent, attributes)
{
}

// Base-class messages come first, then the get_texture_mgr query; any other message is answered 0.
int manager_texture_c::handle_message(const msg_c *message, abstract_c *sender)
{
    if (manager_basic_c::handle_message(message, sender))
        return 1;
    if (answer_manager_request(message, MSG_VAR(get_texture_mgr), this))
        return 1;
    if (*message == MSG_VAR(texture_mgr_create_bitmap)) {
        // The arguments are where the new texture goes, the bitmap, and the most mip levels. The
        // texture starts with one reference, held by the caller.
        abstract_c **out = static_cast<abstract_c **>(msg_arg(0)->get_ptr());
        const bitmap_c *image = static_cast<const bitmap_c *>(msg_arg(1)->get_const_ptr());
        *out = new own_texture_c(this, *image, msg_arg(2)->get_int());
        return 1;
    }
    return 0;
}

namespace {

// What the lookup found on its way, for its one message: the fault of the first file that is
// there (the file that would have been the texture), else every name tried.
struct texture_search_s
{
    file_fault_s first;
    std::vector<std::string> tried;

    // An attempt at the file `file` failed with e, which does not say what of the file.
    void failed(const exception_c &e, const std::string &file)
    {
        // An empty location means the file could not be found, so the attempt is counted as not
        // opened. Otherwise the file exists and the exception text becomes its unusable fault at
        // that location.
        const std::string where = vaultfile_where(file.c_str(), VFILE_READ);
        failed(where.empty() ? file_not_opened(file.c_str(), VFILE_READ) : file_at(where, file_unusable(e.get_message())));
    }
    void failed(const file_fault_s &fault)
    {
        // A missing file only adds the names it tried. Among files that exist, the first fault is
        // kept and later ones are dropped.
        if (fault.cause == file_fault_e::missing)
            tried.insert(tried.end(), fault.tried.begin(), fault.tried.end());
        else if (first.cause == file_fault_e::none)
            first = fault;
    }

    file_fault_s fault() const
    {
        // Example: a damaged ".dds" with no image file reports the DDS fault. If none of the three
        // files exists, the fault is "missing" and lists every name from all three attempts.
        if (first.cause != file_fault_e::none)
            return first;
        file_fault_s missing;
        missing.cause = file_fault_e::missing;
        missing.tried = tried;
        return missing;
    }
};

} // namespace

data_entity_c *manager_texture_c::create_data(const char *name, int prm)
{
    texture_search_s search;
    try {
        // Each constructor throws when its file cannot become a texture. A file fault carries its
        // own cause, and any other engine exception is pinned to the file that attempt read. The
        // first kind that builds wins, and the rest are not tried.
        return new bitmap_texture_data_c(this, name, prm);
    } catch (const data_file_exception_c &e) {
        search.failed(e.fault());
    } catch (const exception_c &e) {
        search.failed(e, name);
    }
    try {
        return new dds_texture_data_c(this, name);
    } catch (const data_file_exception_c &e) {
        search.failed(e.fault());
    } catch (const exception_c &e) {
        search.failed(e, std::string(name) + ".dds");
    }
    try {
        return new mpeg_texture_data_c(this, name);
    } catch (const data_file_exception_c &e) {
        search.failed(e.fault());
    } catch (const exception_c &e) {
        search.failed(e, std::string(name) + ".m1v");
    }
    // Reached only when all three attempts threw.
    ENGINE_THROW_FILE_FAULT(std::string("Texture '") + name + "' not found", search.fault());
}

manager_texture_c *get_texture_mgr(abstract_c *for_who)
{
    return static_cast<manager_texture_c *>(find_manager(for_who, "get_texture_mgr"));
}

// ---- resource entries -----------------------------------------------------------------------

texture_resource_c::texture_resource_c(manager_texture_c *manager)
    : resource_entity_c(manager, nullptr, nullptr, 0)
{
    // Starts with a null handle and zero values; own_texture_c fills them through show once it has
    // its texture.
    add_attribute(&m_handle, m_attributes, "handle", value_c((void *)nullptr), 1);
    add_attribute(&m_format, m_attributes, "format", value_c(0), 1);
    add_attribute(&m_alphablended, m_attributes, "alphablended", value_c(0), 1);
    add_attribute(&m_miplevels, m_attributes, "miplevels", value_c(0), 1);
    add_attribute(&m_width, m_attributes, "width", value_c(0), 1);
    add_attribute(&m_height, m_attributes, "height", value_c(0), 1);
}

texture_resource_c::texture_resource_c(manager_texture_c *manager, texture_data_c *data)
    : resource_entity_c(manager, nullptr, data, 0)
{
    // A null data entry gives the same null and zero attributes as the other constructor.
    const texture_info info = data ? data->info() : texture_info{};
    add_attribute(&m_handle, m_attributes, "handle", value_c((void *)info.texture), 1);
    add_attribute(&m_format, m_attributes, "format", value_c((int)info.format), 1);
    add_attribute(&m_alphablended, m_attributes, "alphablended", value_c(info.alpha), 1);
    add_attribute(&m_miplevels, m_attributes, "miplevels", value_c(info.mipmap_levels), 1);
    add_attribute(&m_width, m_attributes, "width", value_c(info.width), 1);
    add_attribute(&m_height, m_attributes, "height", value_c(info.height), 1);
}

void texture_resource_c::show(const texture_info &info)
{
    // The handle value is replaced whole because it holds a pointer; the integer attributes are
    // set in place.
    m_handle.value() = value_c((void *)info.texture);
    m_format.value().set_int((int)info.format);
    m_alphablended.value().set_int(info.alpha);
    m_miplevels.value().set_int(info.mipmap_levels);
    m_width.value().set_int(info.width);
    m_height.value().set_int(info.height);
}

IDirect3DTexture8 *texture_resource_c::handle_value()
{
    return static_cast<IDirect3DTexture8 *>(m_handle.value().get_ptr());
}

own_texture_c::own_texture_c(manager_texture_c *manager, D3DFORMAT format, int width, int height, int levels)
    : texture_resource_c(manager), m_d3d(get_d3d_service(manager))
{
    // The holder's single reference; this texture is not shared through the manager.
    m_ref_count = 1;
    texture_info info{};
    info.texture = m_d3d->create_texture(width, height, format, levels);
    info.format = format;
    info.width = width;
    info.height = height;
    info.mipmap_levels = levels;
    show(info);
}

own_texture_c::own_texture_c(manager_texture_c *manager, const bitmap_c &image, int max_miplevels)
    : texture_resource_c(manager), m_d3d(get_d3d_service(manager))
{
    m_ref_count = 1;
    // A failed conversion leaves no device texture behind, because bitmap_to_texture releases its
    // own texture before the exception leaves it.
    show(bitmap_to_texture(m_d3d, image, max_miplevels));
}

own_texture_c::~own_texture_c()
{
    release_texture();
}

void own_texture_c::on_shutdown()
{
    release_texture();
}

void own_texture_c::release_texture()
{
    // Clearing the handle afterwards makes a second call, such as the destructor after
    // on_shutdown, do nothing.
    if (IDirect3DTexture8 *texture = handle_value())
        texture->Release();
    m_handle.value() = value_c((void *)nullptr);
}
