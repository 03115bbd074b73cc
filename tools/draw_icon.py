#!/usr/bin/env python3
# Run from res/: python3 ../tools/draw_icon.py
# Draws Tarnwick's 32x32 16-colour icon: three primes joined by their means.
import struct, zlib, math
# the 16 standard VGA colours
PAL = [(0,0,0),(128,0,0),(0,128,0),(128,128,0),(0,0,128),(128,0,128),(0,128,128),(192,192,192),
       (128,128,128),(255,0,0),(0,255,0),(255,255,0),(0,0,255),(255,0,255),(0,255,255),(255,255,255)]
N=32
img=[[None]*N for _ in range(N)]  # None = transparent
def disc(cx,cy,r,c):
    for y in range(N):
        for x in range(N):
            if (x+0.5-cx)**2+(y+0.5-cy)**2 <= r*r: img[y][x]=c
def rounded(c, r=5):
    for y in range(N):
        for x in range(N):
            dx=max(r-x-0.5, x+0.5-(N-r), 0); dy=max(r-y-0.5, y+0.5-(N-r), 0)
            if dx*dx+dy*dy <= r*r: img[y][x]=c
def line(x0,y0,x1,y1,c,w=1.3):
    for y in range(N):
        for x in range(N):
            px,py=x+0.5,y+0.5
            vx,vy=x1-x0,y1-y0; t=max(0,min(1,((px-x0)*vx+(py-y0)*vy)/(vx*vx+vy*vy)))
            if math.hypot(px-(x0+t*vx),py-(y0+t*vy))<=w: img[y][x]=c
rounded(4)                      # navy tile
A=(8,23); B=(24,23); C=(16,8)
for p,q in ((A,B),(B,C),(A,C)): line(*p,*q,14)   # cyan edges: the pair means
disc(16,18,2.2,15)              # white centre: the mean of all three
for p in (A,B,C): disc(*p,4.6,0); disc(*p,3.6,11)  # yellow primes ringed in black

# ICO: one 32x32 4-bit image with its AND mask
xor=b''; andm=b''
for y in reversed(range(N)):
    row=bytearray()
    for x in range(0,N,2):
        a=img[y][x] or 0; b=img[y][x+1] or 0; row.append(a<<4|b)
    xor+=bytes(row)
    bits=0; mrow=bytearray()
    for x in range(N):
        bits=bits<<1|(1 if img[y][x] is None else 0)
        if x%8==7: mrow.append(bits); bits=0
    andm+=bytes(mrow)
pal=b''.join(struct.pack('<BBBB',b,g,r,0) for r,g,b in PAL)
bih=struct.pack('<IiiHHIIiiII',40,N,N*2,1,4,0,len(xor)+len(andm),0,0,16,0)
data=bih+pal+xor+andm
ico=struct.pack('<HHH',0,1,1)+struct.pack('<BBBBHHII',N,N,16,0,1,4,len(data),22)+data
open('MAINICON.ico','wb').write(ico)

# PNG of the same pixels, and a 256 px one for the desktop
def png(scale, path):
    n=N*scale; raw=b''
    for y in range(n):
        raw+=b'\0'
        for x in range(n):
            c=img[y//scale][x//scale]
            raw+=bytes(PAL[c]+(255,)) if c is not None else b'\0\0\0\0'
    def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)
    open(path,'wb').write(b'\x89PNG\r\n\x1a\n'+chunk(b'IHDR',struct.pack('>IIBBBBB',n,n,8,6,0,0,0))+chunk(b'IDAT',zlib.compress(raw,9))+chunk(b'IEND',b''))
png(1,'MAINICON.png')


# XPM of the same pixels: Qt reads it without asking any image plugin.
chars = '0123456789abcdef'
with open('MAINICON.xpm', 'w') as x:
    x.write('/* XPM */\n// Tarnwick\'s icon, drawn by tools/draw_icon.py.\n')
    x.write('static const char* const MAINICON_xpm[] = {\n')
    used = sorted({c for row in img for c in row if c is not None})
    x.write('"%d %d %d 1",\n' % (N, N, len(used) + 1))
    x.write('"  c None",\n')
    for c in used:
        x.write('"%s c #%02x%02x%02x",\n' % ((chars[c],) + PAL[c]))
    for y in range(N):
        x.write('"' + ''.join(' ' if c is None else chars[c] for c in img[y]) + '"' + (',\n' if y < N - 1 else '};\n'))
