/*
 * Builds the three kinds of texture data a name can resolve to, each filling the texture_info that
 * resource entries display. Image data reads and checks a bitmap before converting it. DDS data
 * reads the whole file into memory, lets D3DX build the texture and maps its errors to file
 * faults. Video data sizes a one-level texture to the reader's frames and rewrites it on each tick
 * that brings a new picture. The base class releases the device texture on shutdown or
 * destruction.
 */
#include "services/manager_texture_files.h"

#include "basics/file_fault.h"
#include "basics/helpers.h"
#include "basics/vaultfile_obj.h"
#include "importers/bitmap.h"
#include "kernel/exception.h"
#include "platform/d3d/d3dx8.h"
#include "services/srvc_d3d.h"

#include <climits>
#include <string>
#include <vector>

// ---- common ---------------------------------------------------------------------------------

texture_data_c::texture_data_c(manager_texture_c *manager, const char *template_name, const char *name)
    : data_entity_c(manager, template_name, name), m_manager(manager), m_d3d(get_d3d_service(manager)), m_info{}
{
}

// Also when a derived constructor failed after making the texture.
texture_data_c::~texture_data_c()
{
    if (m_info.texture)
        m_info.texture->Release();
}

void texture_data_c::on_shutdown()
{
    if (m_info.texture)
        m_info.texture->Release();
    // Nulling the pointer keeps the destructor from releasing the texture a second time.
    m_info.texture = nullptr;
}

// ---- images ---------------------------------------------------------------------------------

bitmap_texture_data_c::bitmap_texture_data_c(manager_texture_c *manager, const char *name, int prm)
    : texture_data_c(manager, "bitmap_texture_tpl", name)
{
    const std::string failed = std::string("Could not load '") + name + "'";
    file_fault_s fault;
    bitmap_c image;
    // Later faults are attached to fault.file, the location this load reported.
    if (!image.load(name, &fault))
        ENGINE_THROW_FILE_FAULT(failed, fault);
    // The image was read; what it cannot become is still said of its file.
    const int w = image.width(), h = image.height();
    // Checked here so an unsuitable size becomes a file fault instead of the assertion inside
    // bitmap_to_texture. Example: 300 x 256 gives 0 levels and is refused; 4096 x 4096 has levels
    // but is too large.
    if (bitmap_mip_levels(w, h) == 0 || w > 2048 || h > 2048)
        ENGINE_THROW_FILE_FAULT(failed, file_at(fault.file, file_unusable("it is " + std::to_string(w) + " x " +
                                                                           std::to_string(h) +
                                                                           " pixels, and a texture's sides are "
                                                                           "powers of two up to 2048")));
    try {
        // prm caps the mip levels. Any conversion exception, such as a missing format converter,
        // is rethrown as the file's unusable fault.
        m_info = bitmap_to_texture(m_d3d, image, prm);
    } catch (const exception_c &e) {
        ENGINE_THROW_FILE_FAULT(failed, file_at(fault.file, file_unusable(e.get_message())));
    }
}

resource_entity_c *bitmap_texture_data_c::create_resource(int)
{
    return new texture_resource_c(m_manager, this);
}

// ---- DDS ------------------------------------------------------------------------------------

namespace {

bool dds_format_alpha(D3DFORMAT format)
{
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4 ||
           format == D3DFMT_A8R3G3B2;
}

} // namespace

dds_texture_data_c::dds_texture_data_c(manager_texture_c *manager, const char *name)
    : texture_data_c(manager, "dds_texture_tpl", name)
{
    const std::string file = std::string(name) + ".dds";
    const std::string failed = "Could not load DDS texture '" + file + "'";
    std::vector<unsigned char> bytes;
    std::string where;
    {
        // The file object is scoped so it is closed before the texture is built; its location is
        // looked up once it is open.
        vaultfile_c f(file.c_str(), VFILE_READ);
        where = vaultfile_where(file.c_str(), VFILE_READ);
        const unsigned long long size = f.size();
        if (size == 0)
            ENGINE_THROW_FILE_FAULT("Empty DDS file '" + file + "'", file_at(where, file_empty()));
        // The read takes an int count, so sizes past INT_MAX are refused.
        if (size > (unsigned long long)INT_MAX)
            ENGINE_THROW_FILE_FAULT(failed, file_at(where, file_unusable("it has " + std::to_string(size) +
                                                                         " bytes, more than a texture may have")));
        bytes.resize((size_t)size);
        f.read(bytes.data(), (int)size);
    }
    D3DXIMAGE_INFO image{};
    IDirect3DTexture8 *texture = nullptr;
    std::string reason;
    bool cut = false;
    // Without an initialized device no call is made, and the invalid-call result becomes the
    // device fault below. Otherwise D3DX takes size, levels and format from the file into a
    // managed-pool texture, with point filtering for the image and box filtering for generated
    // levels.
    const HRESULT made =
        m_d3d->initialized()
            ? D3DXCreateTextureFromFileInMemoryEx(m_d3d->device(), bytes.data(), (UINT)bytes.size(), D3DX_DEFAULT,
                                                  D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_POINT, D3DX_FILTER_BOX, 0, &image, nullptr, &texture,
                                                  &reason, &cut)
            : D3DERR_INVALIDCALL;
    // Only invalid data is blamed on the file's content: "cut short" when the loader says the data
    // ended early, else "not a DDS the game reads" with the loader's reason. Every other failure
    // is put on the device.
    if (FAILED(made))
        ENGINE_THROW_FILE_FAULT(failed, file_at(where, made != D3DXERR_INVALIDDATA
                                                           ? file_unusable("the device could not make a texture of it")
                                                       : cut ? file_cut(reason)
                                                             : file_of_wrong_kind("a DDS texture the game reads", reason)));
    m_info.texture = texture;
    // Taken from what the loader reports about the file.
    m_info.format = image.Format;
    m_info.width = (int)image.Width;
    m_info.height = (int)image.Height;
    m_info.mipmap_levels = (int)image.MipLevels;
    // Only these four uncompressed alpha formats count as alpha-blended; every other format,
    // compressed ones included, gets 0.
    m_info.alpha = dds_format_alpha(image.Format) ? 1 : 0;
}

resource_entity_c *dds_texture_data_c::create_resource(int)
{
    return new texture_resource_c(m_manager, this);
}

// ---- video ----------------------------------------------------------------------------------

mpeg_texture_data_c::mpeg_texture_data_c(manager_texture_c *manager, const char *name)
    : texture_data_c(manager, "mpeg_texture_tpl", name)
{
    // Checked before the reader is opened, so an unsupported device fails without touching the
    // file.
    if (!m_d3d->is_texture_format_supported(D3DFMT_X8R8G8B8))
        ENGINE_THROW(exception_c, std::string("To use video textures 3D adapter must support 32 bit alpha-rgb "
                                              "textures (") +
                                      d3dfmt_name(D3DFMT_X8R8G8B8) + ")");
    open(mpeg_video_reader((std::string(name) + ".m1v").c_str()));
}

mpeg_texture_data_c::mpeg_texture_data_c(manager_texture_c *manager, const char *name,
                                         std::unique_ptr<video_reader_i> reader)
    : texture_data_c(manager, "mpeg_texture_tpl", name)
{
    open(std::move(reader));
}

void mpeg_texture_data_c::open(std::unique_ptr<video_reader_i> reader)
{
    // From here the data entry owns the reader; width and height come from the video.
    m_reader = std::move(reader);
    m_info.width = m_reader->width();
    m_info.height = m_reader->height();
    m_info.mipmap_levels = 1;
    m_info.format = D3DFMT_X8R8G8B8;
    m_info.alpha = 0;
    // One level only: each frame overwrites level 0, and no mips are made.
    m_info.texture = m_d3d->create_texture(m_info.width, m_info.height, D3DFMT_X8R8G8B8, 1);
}

void mpeg_texture_data_c::on_shutdown()
{
    // The reader is dropped first, then the base class releases the texture.
    m_reader.reset();
    texture_data_c::on_shutdown();
}

int mpeg_texture_data_c::handle_message(const msg_c *message, abstract_c *sender)
{
    if (texture_data_c::handle_message(message, sender))
        return 1;
    if (*message == MSG_VAR(tick)) {
        step(msg_arg(0)->get_float());
        // Answered 0 so the tick keeps reaching other entities after this one.
        return 0;
    }
    if (*message == MSG_VAR(texture_mpeg_pause)) {
        // Non-zero pauses; the flag is stored on the clock that video_step reads.
        m_clock.paused = msg_arg(0)->get_int();
        return 1;
    }
    if (*message == MSG_VAR(texture_mpeg_restart)) {
        if (m_reader)
            m_reader->restart();
        // Reader and clock restart together so the frame timing starts over with the video.
        m_clock.restart();
        return 1;
    }
    return 0;
}

void mpeg_texture_data_c::step(double now)
{
    // video_step decides from the clock and now whether the video has ended, a new frame is due,
    // or nothing changes. Only a new frame locks the texture.
    switch (video_step(m_reader.get(), m_clock, now)) {
    case video_step_e::finished:
        // Sent on every tick once the video has ended, not just once.
        root()->message(MSG_VAR(video_finished), 0, this, MSG_ARGS_END);
        break;
    case video_step_e::new_picture: {
        const D3DLOCKED_RECT locked = m_d3d->lock_texture(m_info.texture, 0);
        video_copy_frame(*m_reader, locked, m_info.width, m_info.height);
        m_d3d->unlock_texture(m_info.texture, 0);
        break;
    }
    case video_step_e::nothing:
        break;
    }
}

resource_entity_c *mpeg_texture_data_c::create_resource(int)
{
    return new mpeg_texture_resource_c(m_manager, this);
}

mpeg_texture_resource_c::mpeg_texture_resource_c(manager_texture_c *manager, mpeg_texture_data_c *data)
    : texture_resource_c(manager, data)
{
}

int mpeg_texture_resource_c::handle_message(const msg_c *message, abstract_c *sender)
{
    if (texture_resource_c::handle_message(message, sender))
        return 1;
    // Only these two messages go on to the data entry, and only when the resource has one; its
    // answer is returned.
    if ((*message == MSG_VAR(texture_mpeg_pause) || *message == MSG_VAR(texture_mpeg_restart)) && m_data)
        return m_data->handle_message(message, sender);
    return 0;
}
