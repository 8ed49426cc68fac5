int f1(void)
{
}
int f2(void)
{
}
int f3(void)
{
}
int f4(void)
{
}
int f5(void)
{
}
int f6(void)
{
}
int f7(void)
{
}
int f8(void)
{
}
int f9(void)
{
}
int f10(void)
{
}
int f11(void)
{
}
int f12(void)
{
}
int f13(void)
{
}
int f14(void)
{
}
int f15(void)
{
}
int f16(void)
{
}
int f17(void)
{
}
int f18(void)
{
}
int f19(void)
{
}
int f20(void)
{
}
int f21(void)
{
}
int f22(void)
{
}
int f23(void)
{
}
int f24(void)
{
}
int f25(void)
{
}
int f26(void)
{
}
int f27(void)
{
}
int f28(void)
{
}
int f29(void)
{
}
int f30(void)
{
}
int f31(void)
{
}
int f32(void)
{
}
int f33(void)
{
}
int f34(void)
{
}
int f35(void)
{
}
int f36(void)
{
}
int f37(void)
{
}
int f38(void)
{
}
int f39(void)
{
}
int f40(void)
{
}
int f41(void)
{
}
int f42(void)
{
}
int f43(void)
{
}
int f44(void)
{
}
int f45(void)
{
}
int f46(void)
{
}
int f47(void)
{
}
int f48(void)
{
}
int f49(void)
{
}
int f50(void)
{
}
int f51(void)
{
}
int f52(void)
{
}
int f53(void)
{
}
int f54(void)
{
}
int f55(void)
{
}
int f56(void)
{
}
int f57(void)
{
}
int f58(void)
{
}
int f59(void)
{
}
int f60(void)
{
}
int f61(void)
{
}
int f62(void)
{
}
int f63(void)
{
}
int f64(void)
{
}
int f65(void)
{
}
int f66(void)
{
}
int f67(void)
{
}
int f68(void)
{
}
int f69(void)
{
}
int f70(void)
{
}
int f71(void)
{
}
int f72(void)
{
}
int f73(void)
{
}
int f74(void)
{
}
int f75(void)
{
}
int f76(void)
{
}
int f77(void)
{
}
int f78(void)
{
}
int f79(void)
{
}
int f80(void)
{
}
int f81(void)
{
}
int f82(void)
{
}
int f83(void)
{
}
int f84(void)
{
}
int f85(void)
{
}
int f86(void)
{
}
int f87(void)
{
}
int f88(void)
{
}
int f89(void)
{
}
int f90(void)
{
}
int f91(void)
{
}
int f92(void)
{
}
int f93(void)
{
}
int f94(void)
{
}
int f95(void)
{
}
int f96(void)
{
}
int f97(void)
{
}
int f98(void)
{
}
int f99(void)
{
}
int f100(void)
{
}
int f101(void)
{
}
int f102(void)
{
}
int f103(void)
{
}
int f104(void)
{
}
int f105(void)
{
}
int f106(void)
{
}
int f107(void)
{
}
int f108(void)
{
}
int f109(void)
{
}
int f110(void)
{
}
int f111(void)
{
}
int f112(void)
{
}
int f113(void)
{
}
int f114(void)
{
}
int f115(void)
{
}
int f116(void)
{
}
int f117(void)
{
}
int f118(void)
{
}
int f119(void)
{
}
int f120(void)
{
}
int f121(void)
{
}
int f122(void)
{
}
int f123(void)
{
}
int f124(void)
{
}
int f125(void)
{
}
int f126(void)
{
}
int f127(void)
{
}
int f128(void)
{
}
int f129(void)
{
}
int f130(void)
{
}
int f131(void)
{
}
int f132(void)
{
}
int f133(void)
{
}
int f134(void)
{
}
int f135(void)
{
}
int f136(void)
{
}
int f137(void)
{
}
int f138(void)
{
}
int f139(void)
{
}
int f140(void)
{
}
int f141(void)
{
}
int f142(void)
{
}
int f143(void)
{
}
int f144(void)
{
}
int f145(void)
{
}
int f146(void)
{
}
int f147(void)
{
}
int f148(void)
{
}
int f149(void)
{
}
int f150(void)
{
}
int f151(void)
{
}
int f152(void)
{
}
int f153(void)
{
}
int f154(void)
{
}
int f155(void)
{
}
int f156(void)
{
}
int f157(void)
{
}
int f158(void)
{
}
int f159(void)
{
}
int f160(void)
{
}
int f161(void)
{
}
int f162(void)
{
}
int f163(void)
{
}
int f164(void)
{
}
int f165(void)
{
}
int f166(void)
{
}
int f167(void)
{
}
int f168(void)
{
}
int f169(void)
{
}
int f170(void)
{
}
int f171(void)
{
}
int f172(void)
{
}
int f173(void)
{
}
int f174(void)
{
}
int f175(void)
{
}
int f176(void)
{
}
int f177(void)
{
}
int f178(void)
{
}
int f179(void)
{
}
int f180(void)
{
}
int f181(void)
{
}
int f182(void)
{
}
int f183(void)
{
}
int f184(void)
{
}
int f185(void)
{
}
int f186(void)
{
}
int f187(void)
{
}
int f188(void)
{
}
int f189(void)
{
}
int f190(void)
{
}
int f191(void)
{
}
int f192(void)
{
}
int f193(void)
{
}
int f194(void)
{
}
int f195(void)
{
}
int f196(void)
{
}
int f197(void)
{
}
int f198(void)
{
}
int f199(void)
{
}
int f200(void)
{
}
int f201(void)
{
}
