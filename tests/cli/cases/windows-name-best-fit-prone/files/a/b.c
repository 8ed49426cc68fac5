int subfolder(void)
{
}
