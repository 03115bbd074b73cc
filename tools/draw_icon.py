#!/usr/bin/env python3
# Draws Tarnwick's icon, three primes joined by their means, into OUTDIR:
#   MAINICON.ico          16, 24, 32, 48, 64, 128 and 256 px in 32-bit colour (256 as PNG),
#                         for the executable, the installer and the uninstaller
#   MAINICON-N.png        the same sizes, for the hicolor icon theme
#   MAINICON.xpm          the 32 px image, for the Qt window (Qt reads XPM without a plugin)
#   tarnwick.svg          the same shapes, for the scalable icon
# The build runs it: draw_icon.py OUTDIR
import math, struct, sys, zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
UNITS = 32  # the shapes' coordinates are on a 32 x 32 grid

NAVY, CYAN, WHITE, BLACK, YELLOW = (0, 0, 128), (0, 255, 255), (255, 255, 255), (0, 0, 0), (255, 255, 0)
A, B, C = (8, 23), (24, 23), (16, 8)
EDGE = 1.3  # half the width of the lines between the primes
# Bottom to top: the navy tile, the pair means as cyan edges, the mean of all three as a
# white centre, then the primes in yellow, ringed in black.
SHAPES = ([('tile', 5, NAVY)] + [('line', p, q, EDGE, CYAN) for p, q in ((A, B), (B, C), (A, C))] +
          [('disc', (16, 18), 2.2, WHITE)] +
          [s for p in (A, B, C) for s in (('disc', p, 4.6, BLACK), ('disc', p, 3.6, YELLOW))])


def distance(shape, x, y):
    """Signed distance in grid units from (x, y) to the shape's edge (negative inside)."""
    kind = shape[0]
    if kind == 'disc':
        (cx, cy), r = shape[1], shape[2]
        return math.hypot(x - cx, y - cy) - r
    if kind == 'line':
        (x0, y0), (x1, y1), w = shape[1], shape[2], shape[3]
        vx, vy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * vx + (y - y0) * vy) / (vx * vx + vy * vy)))
        return math.hypot(x - (x0 + t * vx), y - (y0 + t * vy)) - w
    r = shape[1]  # a rounded square filling the grid
    h = UNITS / 2
    qx, qy = abs(x - h) - (h - r), abs(y - h) - (h - r)
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def hinted(scale):
    """SHAPES at scale pixels a unit: below 32 px the primes' black rings are kept one pixel
    wide (their yellow made smaller), or they would blur into the tile."""
    out = []
    for s in SHAPES:
        if s[0] == 'disc' and s[3] == YELLOW:
            s = ('disc', s[1], min(s[2], 4.6 - 1 / scale), YELLOW)
        out.append(s)
    return out


def draw(n):
    """The n x n image as rows of (r, g, b, a), each shape's edge smoothed over one pixel."""
    scale = n / UNITS
    img = [[(0, 0, 0, 0.0)] * n for _ in range(n)]
    for shape in hinted(scale):
        colour = shape[-1]
        for py in range(n):
            for px in range(n):
                cover = 0.5 - distance(shape, (px + 0.5) / scale, (py + 0.5) / scale) * scale
                if cover <= 0:
                    continue
                a = min(cover, 1.0)
                r, g, b, da = img[py][px]
                out = a + da * (1 - a)
                mix = [(c * a + d * da * (1 - a)) / out for c, d in zip(colour, (r, g, b))]
                img[py][px] = (*mix, out)
    return [[tuple(round(v) for v in p[:3]) + (round(p[3] * 255),) for p in row] for row in img]


def png(img):
    n = len(img)
    raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in img)

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', n, n, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def dib(img):
    """A 32-bit BGRA bitmap with its AND mask, bottom row first, as an .ico stores one."""
    n = len(img)
    colour = b''.join(bytes((b, g, r, a)) for row in reversed(img) for r, g, b, a in row)
    stride = (n + 31) // 32 * 4
    mask = b''
    for row in reversed(img):
        bits = 0
        for r, g, b, a in row:
            bits = bits << 1 | (a == 0)
        mask += (bits << (stride * 8 - n)).to_bytes(stride, 'big')
    header = struct.pack('<IiiHHIIiiII', 40, n, n * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def ico(images):
    # Windows Vista and later read the 256 px image as PNG; the others stay bitmaps, which
    # every version reads.
    data = [png(img) if len(img) >= 256 else dib(img) for img in images]
    offset = 6 + 16 * len(images)
    out = struct.pack('<HHH', 0, 1, len(images))
    for img, d in zip(images, data):
        n = len(img) % 256  # 0 stands for 256
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(d), offset)
        offset += len(d)
    return out + b''.join(data)


def xpm(img):
    # XPM has no partial transparency: a pixel is shown when it is at least half opaque.
    chars = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-'
    colours = sorted({p[:3] for row in img for p in row if p[3] >= 128})
    code = {c: chars[i // len(chars)] + chars[i % len(chars)] for i, c in enumerate(colours)}
    lines = ['%d %d %d 2' % (len(img), len(img), len(colours) + 1), '   c None']
    lines += ['%s c #%02x%02x%02x' % ((code[c],) + c) for c in colours]
    lines += [''.join(code[p[:3]] if p[3] >= 128 else '  ' for p in row) for row in img]
    return ('/* XPM */\n// Tarnwick\'s icon, drawn by tools/draw_icon.py.\n'
            'static const char* const MAINICON_xpm[] = {\n' +
            ',\n'.join('"%s"' % line for line in lines) + '};\n')


def svg():
    def rgb(c):
        return '#%02x%02x%02x' % c
    tile = SHAPES[0]
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
           % ((UNITS,) * 4), '  <title>Tarnwick</title>',
           '  <rect width="%d" height="%d" rx="%g" fill="%s"/>' % (UNITS, UNITS, tile[1], rgb(tile[2]))]
    for s in SHAPES[1:]:
        if s[0] == 'line':
            out.append('  <line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="%g" '
                       'stroke-linecap="round"/>' % (*s[1], *s[2], rgb(s[4]), 2 * s[3]))
        else:
            out.append('  <circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (*s[1], s[2], rgb(s[3])))
    return '\n'.join(out + ['</svg>']) + '\n'


def main(outdir):
    images = [draw(n) for n in SIZES]
    for n, img in zip(SIZES, images):
        with open('%s/MAINICON-%d.png' % (outdir, n), 'wb') as f:
            f.write(png(img))
    with open(outdir + '/MAINICON.ico', 'wb') as f:
        f.write(ico(images))
    with open(outdir + '/MAINICON.xpm', 'w') as f:
        f.write(xpm(images[SIZES.index(32)]))
    with open(outdir + '/tarnwick.svg', 'w') as f:
        f.write(svg())


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: draw_icon.py OUTDIR')
    main(sys.argv[1])
