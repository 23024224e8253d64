// The rules of the GBK encoding (code page 936) that the program's texts and
// the names typed in it follow.
#ifndef MZINSPECT_GBK_H
#define MZINSPECT_GBK_H

// The first byte of one of GBK's two-byte characters.
inline bool is_gbk_lead(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

#endif
