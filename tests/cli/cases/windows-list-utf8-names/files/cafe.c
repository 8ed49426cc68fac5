int plain(void)
{
}
