int mojibake(void)
{
}
